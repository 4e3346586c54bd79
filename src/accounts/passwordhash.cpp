/*
 * Hashes and checks passwords with libsodium's Argon2. The functions that hash or verify first
 * make sure the library is initialised; if that fails, hash and lockedHash return an empty string
 * and verify returns false, so callers must test for an empty hash before storing it.
 */
#include "accounts/passwordhash.h"

#include <sodium.h>

#include <QByteArray>
#include <QDebug>
#include <atomic>

namespace PasswordHash {

namespace {

std::atomic<Cost> gCost{Cost::Panel};

// Production cost: two passes over 19 MiB, one lane; tools/pwhashbench
// times it.
constexpr unsigned long long kPanelOps = 2;
constexpr size_t kPanelMem = 19u * 1024u * 1024u;

// sodium_init returns 1 when already initialised, hence >= 0. The static runs it once, and a
// failure is remembered.
bool ready()
{
    static const bool ok = sodium_init() >= 0;
    return ok;
}

} // namespace

void setCost(Cost c)
{
    gCost = c;
}

Cost cost()
{
    return gCost;
}

QString hash(const QString& password)
{
    if (!ready())
        return QString();
    const QByteArray utf8 = password.toUtf8();
    // Read once, so both limits belong to the same cost even if setCost runs meanwhile.
    const bool minimal = gCost == Cost::Minimal;
    const unsigned long long ops = minimal ? crypto_pwhash_OPSLIMIT_MIN : kPanelOps;
    const size_t mem = minimal ? crypto_pwhash_MEMLIMIT_MIN : kPanelMem;
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, utf8.constData(), static_cast<unsigned long long>(utf8.size()), ops, mem,
                              crypto_pwhash_ALG_ARGON2ID13) != 0) {
        qWarning() << "password hash failed (out of memory)";
        return QString();
    }
    return QString::fromLatin1(out);
}

bool verify(const QString& stored, const QString& password)
{
    if (!ready() || !isHash(stored))
        return false;
    const QByteArray text = stored.toLatin1();
    const QByteArray utf8 = password.toUtf8();
    // Salt and cost come from the stored text, so hashes made under either cost verify.
    return crypto_pwhash_str_verify(text.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size())) ==
           0;
}

// Checks prefix and length only; the length must leave room for the closing zero.
bool isHash(const QString& text)
{
    return (text.startsWith(QLatin1String("$argon2id$")) || text.startsWith(QLatin1String("$argon2i$"))) &&
           text.size() < static_cast<int>(crypto_pwhash_STRBYTES);
}

// A well-formed hash of 32 random bytes written as 64 hex digits; the password is not returned.
QString lockedHash()
{
    if (!ready())
        return QString();
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    const QString text =
        hash(QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(secret), sizeof secret).toHex()));
    sodium_memzero(secret, sizeof secret);
    return text;
}

} // namespace PasswordHash
