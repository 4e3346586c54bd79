#pragma once

// mm_peerbench --push-replies [KIB]: times the reading of replies of KIB
// KiB (default 128) of each kind, cut into reads of several sizes, and
// prints a table.
int pushReplies(int kib);
