#pragma once
// JSON text that peers send. Qt's parser (5.15) never frees the array or
// object that a repeated key of the same object replaces ({"a":[1],"a":2}),
// so every such message would leave memory behind for good. Texts with a
// repeated key are refused before they reach that parser; no peer of ours
// writes one.

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonParseError>

// Offset of the first key that repeats an earlier key of the same object
// (keys compared after their escapes are undone), or -1. Objects nested
// deeper than the parser accepts are not looked into.
int repeatedJsonKeyAt(const QByteArray& text);

// QJsonDocument::fromJson, except that a text with a repeated key gives a
// null document and the error IllegalValue at that key.
QJsonDocument peerJsonDocument(const QByteArray& text, QJsonParseError* error = nullptr);
