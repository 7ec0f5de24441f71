/*
 * Keeps the names of a scope's members unique and finds members by name. SetNamespace carries a
 * member from one scope to the next: Leave takes it off the old list, Join settles a free name and
 * then lists it. The member list holds the scope order, while two hashes tell which members bear a
 * name and under which name a member is filed. The three must agree, so a listed member reports a
 * changed name through MemberRenamed.
 */
#include "core/VelNamespace.h"

#include <algorithm>

// ---- member

TVelNamespaceMemberImplementation::~TVelNamespaceMemberImplementation()
{
    SetNamespace(nullptr);
}

void TVelNamespaceMemberImplementation::LeaveNamespace()
{
    if (m_namespace)
        m_namespace->Leave(this);
}

void TVelNamespaceMemberImplementation::JoinNamespace()
{
    if (m_namespace)
        m_namespace->Join(this);
}

void TVelNamespaceMemberImplementation::SetNameDirect(const QString &name)
{
    if (name == m_name)
        return;
    const QString old = m_name;
    m_name = name;
    if (m_namespace)
        m_namespace->MemberRenamed(this, old);
}

bool TVelNamespaceMemberImplementation::TrySetName(const QString &name, bool strict)
{
    if (!m_namespace) {
        m_name = name;
        return true;
    }
    m_namespace->RequestName(this, name, strict);
    // Without strict the scope may pick another name: asking for a taken "a" can store "a2", and
    // the result is then false although the member was renamed.
    return m_name == name;
}

QString TVelNamespaceMemberImplementation::GetFullName() const
{
    if (!m_namespace)
        return m_name;
    return m_namespace->FullName() + m_namespace->Separator() + m_name;
}

void TVelNamespaceMemberImplementation::SetNamespace(IVelNamespace *ns)
{
    if (ns == m_namespace)
        return;
    // LeaveNamespace works on m_namespace, so the old scope must still be set here and the new one
    // before JoinNamespace.
    LeaveNamespace();
    m_namespace = ns;
    JoinNamespace();
}

// ---- scope

TVelNamespaceImplementation::~TVelNamespaceImplementation()
{
    while (!m_members.empty())
        m_members.back()->SetNamespace(nullptr);
}

void TVelNamespaceImplementation::AddMember(IVelNamespaceMember *member)
{
    if (member && !isListed(member)) {
        m_members.push_back(member);
        file(member);
    }
}

void TVelNamespaceImplementation::RemoveMember(IVelNamespaceMember *member)
{
    if (!member || !isListed(member))
        return;
    // unfile drops the entry that holds this name, so it is copied first for nameFreed.
    const QString name = m_filedUnder.value(member);
    unfile(member);
    // Members mostly leave last first.
    const auto it = std::find(m_members.rbegin(), m_members.rend(), member);
    if (it != m_members.rend())
        m_members.erase(std::next(it).base());
    nameFreed(name);
}

bool TVelNamespaceImplementation::ValidateName(QString &name, bool strict) const
{
    // Without strict "a.b" becomes "ab" and "." ends as "_"; with strict both are refused.
    const QChar separator = Separator();
    bool ok = !name.contains(separator);
    if (!ok && !strict) {
        name.remove(separator);
        ok = true;
    }
    if (ok && name.isEmpty()) {
        ok = !strict;
        if (ok)
            name = separator == QLatin1Char('_') ? QStringLiteral("A") : QStringLiteral("_");
    }
    return ok;
}

QString TVelNamespaceImplementation::MakeUniqueName(IVelNamespaceMember *member, const QString &requested, bool strict)
{
    QString name = requested;
    if (!ValidateName(name, strict))
        return {};
    IVelNamespaceMember *found = FindMember(name);
    if (found == member)
        return name;
    if (!found) {
        member->SetNameDirect(name);
        return name;
    }
    if (strict)
        return {};
    // With "a" and "a2" taken and no hint yet, the loop goes from 2 to 3, gives "a3" and stores 4
    // as the next start.
    qint64 i = std::max<qint64>(2, m_nextNumber.value(name, 2));
    QString candidate = name + QString::number(i);
    while (FindMember(candidate))
        candidate = name + QString::number(++i);
    // Stored before the renaming: if the member gives up "a2" for "a3", nameFreed lowers this hint
    // to 2, which a later insert would overwrite.
    m_nextNumber.insert(name, i + 1);
    member->SetNameDirect(candidate);
    return candidate;
}

QString TVelNamespaceImplementation::RequestName(IVelNamespaceMember *member, const QString &name, bool strict)
{
    if (!member || !isListed(member))
        return {};
    return MakeUniqueName(member, name, strict);
}

void TVelNamespaceImplementation::Join(IVelNamespaceMember *member)
{
    if (!member || isListed(member))
        return;
    // The member is not listed yet, so MemberRenamed ignores the new name and AddMember files it
    // under the final one.
    MakeUniqueName(member, member->GetName(), false);
    AddMember(member);
}

void TVelNamespaceImplementation::Leave(IVelNamespaceMember *member)
{
    RemoveMember(member);
}

IVelNamespaceMember *TVelNamespaceImplementation::FindMember(const QString &name) const
{
    const auto it = m_byName.constFind(name);
    if (it == m_byName.cend() || it->empty())
        return nullptr;
    if (it->size() == 1)
        return it->front();
    // The same name twice (possible only through AddMember): the first in scope order wins.
    for (IVelNamespaceMember *member : m_members)
        if (member->GetName() == name)
            return member;
    return nullptr;
}

IVelNamespaceMember *TVelNamespaceImplementation::FindMemberByFullName(const QString &fullName) const
{
    for (IVelNamespaceMember *member : m_members)
        if (member->GetFullName() == fullName)
            return member;
    return nullptr;
}

IVelNamespaceMember *TVelNamespaceImplementation::GetMember(int index) const
{
    if (index < 0 || index >= Count())
        throw VelListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
    return m_members[size_t(index)];
}

void TVelNamespaceImplementation::MemberRenamed(IVelNamespaceMember *member, const QString &oldName)
{
    if (!isListed(member))
        return;
    // unfile goes by the name last filed and file by GetName, so the member must already bear its
    // new name.
    unfile(member);
    file(member);
    nameFreed(oldName);
}

void TVelNamespaceImplementation::file(IVelNamespaceMember *member)
{
    const QString name = member->GetName();
    m_byName[name].push_back(member);
    m_filedUnder.insert(member, name);
}

void TVelNamespaceImplementation::unfile(IVelNamespaceMember *member)
{
    const QString name = m_filedUnder.take(member);
    auto it = m_byName.find(name);
    if (it == m_byName.end())
        return;
    std::erase(*it, member);
    if (it->empty())
        m_byName.erase(it);
}

// The base may itself end in digits, so several splits are tried: "a12" lowers the hint of "a1" to
// 2 and that of "a" to 12, where those hints stand higher.
void TVelNamespaceImplementation::nameFreed(const QString &name)
{
    // A freed name "base<n>" lets the numbering of base resume at n again.
    for (qsizetype k = name.size() - 1; k >= 1 && name.at(k).isDigit() && name.size() - k <= 9; --k) {
        // Generated numbers have no leading zero: "a10" counts as "a" and 10, not as "a1" and 0.
        if (name.at(k) == QLatin1Char('0'))
            continue;
        const qint64 number = name.mid(k).toLongLong();
        auto it = m_nextNumber.find(name.left(k));
        if (number >= 2 && it != m_nextNumber.end() && *it > number)
            *it = number;
    }
}
