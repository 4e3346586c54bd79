#pragma once
// Account passwords are kept as salted slow hashes (Argon2id, in the
// self-describing text form "$argon2id$v=19$m=...,t=...,p=...$salt$hash"),
// never in clear. A check reads its cost from the stored text, so hashes made
// at another cost keep working.

#include <QString>

namespace PasswordHash {

// The work a new hash costs.
enum class Cost
{
    Panel,  // the production cost: about 0.1 s per check on the panel
    Minimal // the least the algorithm allows; for tests only
};

// The hash text of password (UTF-8); empty when hashing failed (out of memory).
QString hash(const QString& password);
// Whether password matches the stored hash text. An empty or malformed
// stored text matches nothing.
bool verify(const QString& stored, const QString& password);
// Whether text is a hash of this form (and not a password in clear).
bool isHash(const QString& text);
// A hash of random bytes: an account that carries it has no usable password.
QString lockedHash();

// The cost of new hashes (Panel by default). Tests lower it.
void setCost(Cost cost);
Cost cost();

} // namespace PasswordHash
