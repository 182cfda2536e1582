/*
 * Implements a tagged value on a std::variant whose active alternative gives the type. The static
 * factories choose the alternative; the typed accessors test it and fall back to an empty result,
 * so asking for the wrong kind raises no error and callers must check type() where the difference
 * matters. Integers have two storage forms, split at the top of the signed range, and
 * unsignedInteger keeps that split strict so that equal integers compare equal.
 */
#include "support/PlistValue.h"

#include <cmath>
#include <limits>

PlistValue PlistValue::dictionary(Dict d)
{
    PlistValue v;
    v.mValue = std::move(d);
    return v;
}

PlistValue PlistValue::array(Array a)
{
    PlistValue v;
    v.mValue = std::move(a);
    return v;
}

PlistValue PlistValue::string(const QString& s)
{
    PlistValue v;
    v.mValue = s;
    return v;
}

PlistValue PlistValue::boolean(bool b)
{
    PlistValue v;
    v.mValue = b;
    return v;
}

PlistValue PlistValue::integer(qint64 i)
{
    PlistValue v;
    v.mValue = i;
    return v;
}

PlistValue PlistValue::unsignedInteger(quint64 u)
{
    // A number that fits goes into the signed form, so 5 made here equals integer(5);
    // 9223372036854775808 is the first one to be boxed.
    if (u <= static_cast<quint64>(std::numeric_limits<qint64>::max()))
        return integer(static_cast<qint64>(u));
    PlistValue v;
    v.mValue = UnsignedBox{u};
    return v;
}

PlistValue PlistValue::real(double r)
{
    PlistValue v;
    v.mValue = r;
    return v;
}

PlistValue PlistValue::date(const QDateTime& d)
{
    PlistValue v;
    v.mValue = DateBox{d};
    return v;
}

PlistValue PlistValue::data(const QByteArray& d)
{
    PlistValue v;
    v.mValue = DataBox{d};
    return v;
}

PlistValue PlistValue::stringArray(const QStringList& list)
{
    Array a;
    a.reserve(list.size());
    for (const QString& s : list)
        a.append(string(s));
    return array(std::move(a));
}

PlistValue::Type PlistValue::type() const
{
    // UnsignedBox has index 9, past the last enumerator Data at 8, so it must be mapped before the
    // cast. For the other alternatives the index is the enumerator, which ties the order of
    // Storage to that of Type.
    if (std::holds_alternative<UnsignedBox>(mValue))
        return Type::Integer;
    return static_cast<Type>(mValue.index());
}

QString PlistValue::toString() const
{
    if (const auto* s = std::get_if<QString>(&mValue))
        return *s;
    return {};
}

bool PlistValue::toBool() const
{
    if (const auto* b = std::get_if<bool>(&mValue))
        return *b;
    return false;
}

qint64 PlistValue::toInteger() const
{
    if (const auto* i = std::get_if<qint64>(&mValue))
        return *i;
    if (std::holds_alternative<UnsignedBox>(mValue))
        return std::numeric_limits<qint64>::max();
    if (const auto* r = std::get_if<double>(&mValue)) {
        // Out of range (or NaN) the cast would be undefined; such reals come from outside.
        if (std::isnan(*r))
            return 0;
        if (*r <= -9223372036854775808.0)
            return std::numeric_limits<qint64>::min();
        // The signed maximum has no exact double and would round up to 2^63, so the test is
        // against 2^63 itself. Below it the cast is defined and cuts toward zero: -2.9 gives -2.
        if (*r >= 9223372036854775808.0)
            return std::numeric_limits<qint64>::max();
        return static_cast<qint64>(*r);
    }
    return 0;
}

double PlistValue::toReal() const
{
    if (const auto* r = std::get_if<double>(&mValue))
        return *r;
    // Integers beyond 2^53 in magnitude may be rounded here.
    if (const auto* i = std::get_if<qint64>(&mValue))
        return static_cast<double>(*i);
    if (const auto* u = std::get_if<UnsignedBox>(&mValue))
        return static_cast<double>(u->u);
    return 0.0;
}

bool PlistValue::isUnsignedOnly() const
{
    return std::holds_alternative<UnsignedBox>(mValue);
}

// Gives 0 for a signed integer such as 5 too, so ask isUnsignedOnly first and use toInteger
// otherwise.
quint64 PlistValue::toUnsigned() const
{
    if (const auto* u = std::get_if<UnsignedBox>(&mValue))
        return u->u;
    return 0;
}

QDateTime PlistValue::toDate() const
{
    if (const auto* d = std::get_if<DateBox>(&mValue))
        return d->d;
    return {};
}

QByteArray PlistValue::toData() const
{
    if (const auto* d = std::get_if<DataBox>(&mValue))
        return d->d;
    return {};
}

PlistValue::Dict PlistValue::toDict() const
{
    if (const auto* d = std::get_if<Dict>(&mValue))
        return *d;
    return {};
}

PlistValue::Array PlistValue::toArray() const
{
    if (const auto* a = std::get_if<Array>(&mValue))
        return *a;
    return {};
}

// The result is a copy: changing it leaves this dictionary as it was, so a nested value has to be
// changed and then put back with insert().
PlistValue PlistValue::value(const QString& key) const
{
    if (const auto* d = std::get_if<Dict>(&mValue))
        return d->value(key);
    return {};
}

bool PlistValue::contains(const QString& key) const
{
    if (const auto* d = std::get_if<Dict>(&mValue))
        return d->contains(key);
    return false;
}

void PlistValue::insert(const QString& key, const PlistValue& v)
{
    if (auto* d = std::get_if<Dict>(&mValue))
        d->insert(key, v);
}

void PlistValue::remove(const QString& key)
{
    if (auto* d = std::get_if<Dict>(&mValue))
        d->remove(key);
}

QStringList PlistValue::keys() const
{
    if (const auto* d = std::get_if<Dict>(&mValue))
        return d->keys();
    return {};
}

qsizetype PlistValue::size() const
{
    if (const auto* d = std::get_if<Dict>(&mValue))
        return d->size();
    if (const auto* a = std::get_if<Array>(&mValue))
        return a->size();
    return 0;
}

PlistValue PlistValue::at(qsizetype i) const
{
    if (const auto* a = std::get_if<Array>(&mValue); a && i >= 0 && i < a->size())
        return a->at(i);
    return {};
}

void PlistValue::append(const PlistValue& v)
{
    if (auto* a = std::get_if<Array>(&mValue))
        a->append(v);
}

bool operator==(const PlistValue& a, const PlistValue& b)
{
    // The variant compares the alternative first, so integer 1 and real 1.0 differ, and a NaN real
    // is unequal even to itself.
    return a.mValue == b.mValue;
}
