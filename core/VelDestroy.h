#pragma once
// Base of the in-house object library: objects that answer interfaces without reference counting,
// the small class descriptors that stand in for class references, and the library's errors.
// Lifetime is always explicit: an owner frees what it owns, an interface never frees anything.
#include <QString>

#include <memory>
#include <stdexcept>

class TVelInterfacedObject;

// The library's general error; its text is the German message shown to the user.
class VelError : public std::runtime_error
{
public:
    explicit VelError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A text that cannot be converted to the value asked for.
class VelConvertError : public VelError
{
public:
    using VelError::VelError;
};

// An index outside the list.
class VelListError : public VelError
{
public:
    using VelError::VelError;
};

// A stream that could not deliver or take the bytes asked for.
class VelStreamError : public VelError
{
public:
    using VelError::VelError;
};

class IVelObject
{
public:
    virtual TVelInterfacedObject *Controller() = 0;
    virtual TVelInterfacedObject *Self() = 0;

protected:
    ~IVelObject() = default;
};

class TVelInterfacedObject : public IVelObject
{
public:
    TVelInterfacedObject() = default;
    TVelInterfacedObject(const TVelInterfacedObject &) = delete;
    TVelInterfacedObject &operator=(const TVelInterfacedObject &) = delete;
    virtual ~TVelInterfacedObject() = default;

    // The object that answers for this one.
    TVelInterfacedObject *Controller() override { return this; }
    TVelInterfacedObject *Self() override { return this; }
};

// Stands in for a class reference: its name, its parent class and its virtual constructor
// (none for an abstract class).
template <class Base>
struct VelClassInfo
{
    const char *name;
    const VelClassInfo *parent;
    std::unique_ptr<Base> (*create)();

    bool inheritsFrom(const VelClassInfo &other) const
    {
        for (const VelClassInfo *c = this; c; c = c->parent)
            if (c == &other)
                return true;
        return false;
    }
};
