#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <variant>

// A property-list value: dictionary, array, string, boolean, integer, real, date or data, or null.
// Containers are Qt's implicitly shared ones, so copying a value is cheap and a copy that is changed
// detaches from the original: a "mutable copy" shares its elements until one side writes.
// Dictionary keys are case-sensitive and kept in sorted order.
class PlistValue final
{
public:
    enum class Type { Null, Dictionary, Array, String, Boolean, Integer, Real, Date, Data };
    using Dict = QMap<QString, PlistValue>;
    using Array = QList<PlistValue>;

    PlistValue() = default;

    static PlistValue dictionary(Dict d = {});
    static PlistValue array(Array a = {});
    static PlistValue string(const QString& s);
    static PlistValue boolean(bool b);
    static PlistValue integer(qint64 i);
    // An integer that may lie above the signed range (property lists allow unsigned 64-bit
    // values); it is an integer like any other, kept signed while it fits.
    static PlistValue unsignedInteger(quint64 u);
    static PlistValue real(double r);
    static PlistValue date(const QDateTime& d);
    static PlistValue data(const QByteArray& d);
    static PlistValue stringArray(const QStringList& list);

    Type type() const;
    bool isNull() const { return type() == Type::Null; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isArray() const { return type() == Type::Array; }
    bool isString() const { return type() == Type::String; }
    bool isBoolean() const { return type() == Type::Boolean; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal(); }
    bool isDate() const { return type() == Type::Date; }
    bool isData() const { return type() == Type::Data; }

    // Typed access: the empty value of the kind when the value is of another kind.
    QString toString() const;
    bool toBool() const;
    qint64 toInteger() const; // a real is truncated, and clamped to the range (NaN gives 0)
    // An integer above the signed range (toInteger clamps it); false for every other value.
    bool isUnsignedOnly() const;
    quint64 toUnsigned() const; // that value; 0 for any other
    double toReal() const;      // an integer is widened
    QDateTime toDate() const;
    QByteArray toData() const;
    Dict toDict() const;
    Array toArray() const;

    // Dictionary access. value() is null for a missing key or a value that is not a dictionary;
    // insert() and remove() do nothing on a value that is not a dictionary.
    PlistValue value(const QString& key) const;
    bool contains(const QString& key) const;
    void insert(const QString& key, const PlistValue& v);
    void remove(const QString& key);
    QStringList keys() const;

    // Array access, likewise null or a no-op on a value that is not an array.
    qsizetype size() const; // entries of a dictionary or elements of an array, else 0
    PlistValue at(qsizetype i) const;
    void append(const PlistValue& v);

    friend bool operator==(const PlistValue& a, const PlistValue& b);
    friend bool operator!=(const PlistValue& a, const PlistValue& b) { return !(a == b); }

private:
    struct DateBox
    {
        QDateTime d;
        bool operator==(const DateBox& o) const { return d == o.d; }
    };
    struct DataBox
    {
        QByteArray d;
        bool operator==(const DataBox& o) const { return d == o.d; }
    };
    struct UnsignedBox
    {
        quint64 u;
        bool operator==(const UnsignedBox& o) const { return u == o.u; }
    };
    // In the order of Type; UnsignedBox, last, is an Integer too.
    using Storage =
        std::variant<std::monostate, Dict, Array, QString, bool, qint64, double, DateBox, DataBox, UnsignedBox>;
    Storage mValue;
};
