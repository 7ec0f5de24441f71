#pragma once
// Naming scopes of the in-house object library: names unique inside a scope, dotted full names
// across nested scopes. A scope lists its members but owns none of them; a member leaves its scope
// before it goes.
#include "core/VelDestroy.h"

#include <QHash>
#include <QString>

#include <vector>

class IVelNamespace;

class IVelNamespaceMember
{
public:
    virtual void SetNameDirect(const QString &name) = 0;
    virtual QString GetName() const = 0;
    virtual bool TrySetName(const QString &name, bool strict) = 0;
    virtual QString GetFullName() const = 0;
    virtual IVelNamespace *GetNamespace() const = 0;
    virtual void SetNamespace(IVelNamespace *ns) = 0;

protected:
    ~IVelNamespaceMember() = default;
};

class IVelNamespace
{
public:
    virtual QString RequestName(IVelNamespaceMember *member, const QString &name, bool strict) = 0;
    virtual void Join(IVelNamespaceMember *member) = 0;
    virtual void Leave(IVelNamespaceMember *member) = 0;
    virtual QChar Separator() const = 0;
    virtual QString FullName() const = 0;
    virtual IVelNamespaceMember *FindMember(const QString &name) const = 0;
    virtual IVelNamespaceMember *FindMemberByFullName(const QString &fullName) const = 0;
    virtual IVelNamespaceMember *GetMember(int index) const = 0;
    // Told by a listed member whose name changed, so that look-ups stay right.
    virtual void MemberRenamed(IVelNamespaceMember *member, const QString &oldName) = 0;

protected:
    ~IVelNamespace() = default;
};

class TVelNamespaceMemberImplementation : public TVelInterfacedObject, public IVelNamespaceMember
{
public:
    TVelNamespaceMemberImplementation() = default;
    ~TVelNamespaceMemberImplementation() override;

    // The strict rule: a name that is invalid or taken by another member is refused.
    virtual void SetName(const QString &name) { TrySetName(name, true); }
    virtual void LeaveNamespace();
    virtual void JoinNamespace();
    void SetNameDirect(const QString &name) override;
    QString GetName() const override { return m_name; }
    bool TrySetName(const QString &name, bool strict) override;
    QString GetFullName() const override;
    IVelNamespace *GetNamespace() const override { return m_namespace; }
    void SetNamespace(IVelNamespace *ns) override;

private:
    QString m_name;
    IVelNamespace *m_namespace = nullptr;
};

class TVelNamespaceImplementation : public TVelNamespaceMemberImplementation, public IVelNamespace
{
public:
    TVelNamespaceImplementation() = default;
    ~TVelNamespaceImplementation() override;

    virtual void AddMember(IVelNamespaceMember *member);
    virtual void RemoveMember(IVelNamespaceMember *member);
    virtual QString MakeUniqueName(IVelNamespaceMember *member, const QString &name, bool strict);
    virtual bool ValidateName(QString &name, bool strict) const;
    virtual int Count() const { return int(m_members.size()); }

    QString RequestName(IVelNamespaceMember *member, const QString &name, bool strict) override;
    void Join(IVelNamespaceMember *member) override;
    void Leave(IVelNamespaceMember *member) override;
    QChar Separator() const override { return QLatin1Char('.'); }
    QString FullName() const override { return GetFullName(); }
    IVelNamespaceMember *FindMember(const QString &name) const override;
    IVelNamespaceMember *FindMemberByFullName(const QString &fullName) const override;
    IVelNamespaceMember *GetMember(int index) const override;
    void MemberRenamed(IVelNamespaceMember *member, const QString &oldName) override;

private:
    bool isListed(IVelNamespaceMember *member) const { return m_filedUnder.contains(member); }
    void file(IVelNamespaceMember *member);
    void unfile(IVelNamespaceMember *member);
    void nameFreed(const QString &name);

    std::vector<IVelNamespaceMember *> m_members;
    // Look-up aids only: members by name, and where the numbering of a taken name may resume
    // (every name from base2 up to below the hint is taken), so that filling a scope from a
    // damaged file stays fast.
    QHash<QString, std::vector<IVelNamespaceMember *>> m_byName;
    QHash<IVelNamespaceMember *, QString> m_filedUnder;
    QHash<QString, qint64> m_nextNumber;
};
