/*
 * Turns a tree of tags with typed attributes into bytes and back. Saving writes a header of
 * signature, version and two free texts, then lets writeTag walk the tree depth first. Loading
 * checks the header and lets readTag rebuild the tree in the same order, so the two sides must
 * change together. The children of a tag live in the collection it inherits, its attributes in a
 * second collection it owns. The free functions at the end read and write single attributes by
 * name.
 */
#include "core/VelBinaryStreamData.h"

#include "platform/CodePage.h"

#include <QBuffer>
#include <QFile>

namespace {

const QByteArray &signature()
{
    static const QByteArray text = QByteArrayLiteral("TVelBinaryStreamData");
    return text;
}

// Layout of one tag: name, 32-bit attribute count, the attributes, 32-bit child count, the
// children in the same form. A tag with neither attributes nor children is thus its name followed
// by two zero counts.
void writeTag(VelStreamWriter &out, const TVelBinaryTag &tag)
{
    out.writeShortString(tag.Name());
    const TVelBinaryAttributes &attributes = tag.Attributes();
    out.writeU32(std::uint32_t(attributes.Count()));
    for (int i = 0; i < attributes.Count(); ++i) {
        TVelBinaryAttribute *attribute = attributes.Attribute(i);
        const VelItemClass &cls = attribute->classType();
        // A direct child class of TVelBinaryAttribute is told by its code alone; a class further
        // down also needs its name. The test compares addresses, so it rests on staticClass()
        // giving one object per class.
        if (cls.parent == &TVelBinaryAttribute::staticClass()) {
            out.writeU8(std::uint8_t(TVelBinaryAttribute::TypeCode(cls)));
        } else {
            if (!TVelBinaryAttribute::FindDataType(cls.name))
                throw VelError(QStringLiteral("Die Klasse \"%1\" muss mit TVelBinaryAttribute.RegisterBinaryDataType "
                                              "registriert werden.")
                                   .arg(QString::fromLatin1(cls.name)));
            // A leading 0 announces the long form to readTag, so a class written by code alone
            // needs a code other than 0.
            out.writeU8(0);
            // Lets a reader that does not know the name fall back to the class of this code, which
            // works when the derived class writes its body in the form of that class.
            out.writeU8(std::uint8_t(TVelBinaryAttribute::TypeCode(cls)));
            out.writeShortString(QByteArray(cls.name));
        }
        attribute->WriteBody(out);
    }
    out.writeU32(std::uint32_t(tag.TagCount()));
    for (int i = 0; i < tag.TagCount(); ++i)
        writeTag(out, *tag.Tag(i));
}

// Every count is only a loop bound: each round consumes bytes or fails, so a damaged count ends
// at the end of the data, and nothing is allocated ahead of the bytes that are really there.
void readTag(VelStreamReader &in, TVelBinaryTag &tag, int depth)
{
    // The root has depth 0, so depth 256 still loads and 257 throws. This bounds the recursion
    // whatever the data says.
    if (depth > TVelBinaryStreamData::MaxDepth)
        throw VelStreamError(QStringLiteral("Die Tags sind zu tief verschachtelt"));
    tag.SetName(in.readShortString());

    TVelBinaryAttributes &attributes = tag.Attributes();
    attributes.Clear();
    const std::uint32_t attributeCount = in.readU32();
    for (std::uint32_t i = 0; i < attributeCount; ++i) {
        const std::uint8_t code = in.readU8();
        const VelItemClass *cls;
        if (code == 0) {
            const std::uint8_t baseCode = in.readU8();
            // The name has to be read even when the class turns out to be unknown, or the body
            // would start at the wrong byte.
            cls = TVelBinaryAttribute::FindDataType(in.readShortString());
            if (!cls)
                cls = TVelBinaryAttribute::ClassOfTypeCode(baseCode);
        } else {
            cls = TVelBinaryAttribute::ClassOfTypeCode(code);
        }
        // No length is stored ahead of a body, so an unknown attribute cannot be skipped and
        // reading has to stop.
        if (!cls)
            throw VelStreamError(QStringLiteral("Unbekannter Attributtyp"));
        auto *attribute = static_cast<TVelBinaryAttribute *>(attributes.CreateItem(*cls));
        if (!attribute)
            throw VelStreamError(QStringLiteral("Unbekannter Attributtyp"));
        attribute->ReadBody(in);
    }

    tag.Clear();
    const std::uint32_t childCount = in.readU32();
    for (std::uint32_t i = 0; i < childCount; ++i)
        readTag(in, *tag.AddChild(), depth + 1);
}

} // namespace

// ---- tag list

TVelBinaryTag *TVelBinaryTagList::Item(int index) const
{
    if (index < 0 || index >= Count())
        throw VelListError(QStringLiteral("Listenindex überschreitet das Maximum (%1)").arg(index));
    return m_tags[size_t(index)];
}

// ---- tag

VEL_DEFINE_CLASS(TVelBinaryTag, TVelCollection)

TVelBinaryTag::TVelBinaryTag()
    : m_attributes(std::make_unique<TVelBinaryAttributes>())
{
}

TVelBinaryTag::~TVelBinaryTag() = default;

// Names need not be unique; FindTag gives the first. SetName cuts at 255 bytes, so a tag added
// under a name of 300 bytes is not found again under the full name.
TVelBinaryTag *TVelBinaryTag::AddTag(const QByteArray &name)
{
    TVelBinaryTag *tag = AddChild();
    if (tag)
        tag->SetName(name);
    return tag;
}

TVelBinaryTag *TVelBinaryTag::AddChild()
{
    return CreateItem<TVelBinaryTag>();
}

TVelBinaryTag *TVelBinaryTag::FindTag(const QByteArray &name) const
{
    for (int i = 0; i < TagCount(); ++i)
        if (Tag(i)->Name() == name)
            return Tag(i);
    return nullptr;
}

IVelBinaryTagList TVelBinaryTag::FindTags(const QByteArray &name, bool recursive) const
{
    auto list = std::make_shared<TVelBinaryTagList>();
    collectTags(name, recursive, *list);
    return list;
}

// Depth first in child order: with children a and x, where a holds another x, a recursive search
// for x gives the one inside a first, then the sibling of a.
void TVelBinaryTag::collectTags(const QByteArray &name, bool recursive, TVelBinaryTagList &into) const
{
    for (int i = 0; i < TagCount(); ++i) {
        TVelBinaryTag *child = Tag(i);
        if (child->Name() == name)
            into.add(child);
        if (recursive)
            child->collectTags(name, true, into);
    }
}

TVelBinaryAttribute *TVelBinaryTag::AddAttribute(const VelItemClass &cls, const QString &name)
{
    auto *attribute = static_cast<TVelBinaryAttribute *>(m_attributes->CreateItem(cls));
    if (attribute)
        attribute->SetName(name);
    return attribute;
}

TVelBinaryAttribute *TVelBinaryTag::FindAttribute(const QString &name) const
{
    for (int i = 0; i < m_attributes->Count(); ++i)
        if (m_attributes->Attribute(i)->Name() == name)
            return m_attributes->Attribute(i);
    return nullptr;
}

void TVelBinaryTag::ClearAll()
{
    Clear();
    m_attributes->Clear();
}

// Nested tags come back here, because AddCopies calls Assign on the children it creates, and so
// they bring their own names and attributes. From a source that is not a tag, name and attributes
// are not taken.
void TVelBinaryTag::Assign(const TVelCollectionItem &source)
{
    const auto *from = dynamic_cast<const TVelBinaryTag *>(&source);
    if (from == this)
        return;
    if (from && Contains(from)) {
        // The source lies inside this tree and would go with the old children: copy it first.
        TVelBinaryTag copy;
        // The copy stands outside this tree, so neither of these two calls takes this branch
        // again.
        copy.Assign(*from);
        Assign(copy);
        return;
    }
    TVelCollection::Assign(source);
    if (from) {
        m_name = from->m_name;
        m_attributes->Assign(*from->m_attributes);
    }
}

bool TVelBinaryTag::CanCreateItem(const VelItemClass &cls)
{
    return cls.inheritsFrom(TVelBinaryTag::staticClass());
}

bool TVelBinaryTag::CanAdd(TVelCollectionItem *item)
{
    // A null item fails the cast too, so AddEmpty adds nothing to a tag. The loops over Tag(i)
    // rely on this: they use the pointer without a null test.
    return dynamic_cast<TVelBinaryTag *>(item) != nullptr;
}

// ---- stream

VEL_DEFINE_CLASS(TVelBinaryStreamData, TVelBinaryTag)

void TVelBinaryStreamData::ClearAll()
{
    TVelBinaryTag::ClearAll();
    StreamType.clear();
    StreamVersion.clear();
}

int TVelBinaryStreamData::LoadFromFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw VelError(QStringLiteral("Datei \"%1\" kann nicht geöffnet werden.").arg(path));
    return LoadFromStream(file);
}

int TVelBinaryStreamData::LoadFromStream(QIODevice &stream)
{
    try {
        return LoadFromBytes(stream.readAll());
    } catch (const std::exception &) {
        return NoSignature;
    }
}

// The header is checked before any member is touched, so NoSignature and WrongVersion leave the
// object as it was. Data that ends within the version number also counts as NoSignature. Bytes
// after the root tag are ignored.
int TVelBinaryStreamData::LoadFromBytes(const QByteArray &data)
{
    VelStreamReader in(data);
    try {
        if (in.readShortString() != signature())
            return NoSignature;
        if (in.readU16() != 1)
            return WrongVersion;
    } catch (const std::exception &) {
        return NoSignature;
    }
    try {
        StreamType = in.readShortString();
        StreamVersion = in.readShortString();
        readTag(in, *this, 0);
    } catch (const std::exception &) {
        return ReadError;
    }
    return Loaded;
}

void TVelBinaryStreamData::SaveToFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw VelError(QStringLiteral("Datei \"%1\" kann nicht erstellt werden.").arg(path));
    SaveToStream(file);
    // The file buffers its writes, and closing it in the destructor could not report a failure, so
    // the rest is forced out here.
    if (!file.flush())
        throw VelStreamError(QStringLiteral("Stream-Schreibfehler"));
}

void TVelBinaryStreamData::SaveToStream(QIODevice &stream)
{
    VelStreamWriter out(stream);
    out.writeShortString(signature());
    // LoadFromBytes accepts this number alone; a new one needs both places changed.
    out.writeU16(1);
    out.writeShortString(StreamType);
    out.writeShortString(StreamVersion);
    writeTag(out, *this);
}

QByteArray TVelBinaryStreamData::SaveToBytes()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    SaveToStream(buffer);
    return bytes;
}

// ---- convenience readers and writers

namespace {

// One null result stands for three cases: no attribute, an attribute of another type, and one
// without a value. dynamic_cast passes a null pointer through.
template <class T> const T *valued(const TVelBinaryAttribute *attribute)
{
    const auto *typed = dynamic_cast<const T *>(attribute);
    return typed && !typed->IsNull() ? typed : nullptr;
}

} // namespace

bool ReadBoolAttr(const TVelBinaryTag &tag, const QString &name, bool def)
{
    const auto *a = valued<TVelBinaryBoolean>(tag.FindAttribute(name));
    return a ? a->GetValue() : def;
}

double ReadDateTimeAttr(const TVelBinaryTag &tag, const QString &name, double def)
{
    const TVelBinaryAttribute *attribute = tag.FindAttribute(name);
    if (const auto *a = valued<TVelBinaryExtended>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryDouble>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinarySingle>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryReal48>(attribute))
        return a->GetValue();
    return def;
}

qint64 ReadIntAttr(const TVelBinaryTag &tag, const QString &name, qint64 def)
{
    const TVelBinaryAttribute *attribute = tag.FindAttribute(name);
    if (const auto *a = valued<TVelBinaryLongint>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinarySmallint>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryWord>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryByte>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryShortint>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryInt64>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryLongword>(attribute))
        return a->GetValue();
    return def;
}

QByteArray ReadStringAttr(const TVelBinaryTag &tag, const QString &name, const QByteArray &def)
{
    const TVelBinaryAttribute *attribute = tag.FindAttribute(name);
    if (const auto *a = valued<TVelBinaryAnsiString>(attribute))
        return a->GetValue();
    if (const auto *a = valued<TVelBinaryWideString>(attribute))
        return Platform::toAnsi(a->GetValue());
    if (const auto *a = valued<TVelBinaryShortString>(attribute))
        return a->GetValue();
    return def;
}

void WriteBoolAttr(TVelBinaryTag &tag, const QString &name, bool value)
{
    tag.AddAttribute<TVelBinaryBoolean>(name)->SetValue(value);
}

void WriteAnsiStringAttr(TVelBinaryTag &tag, const QString &name, const QByteArray &value)
{
    tag.AddAttribute<TVelBinaryAnsiString>(name)->SetValue(value);
}

void WriteShortStringAttr(TVelBinaryTag &tag, const QString &name, const QByteArray &value)
{
    tag.AddAttribute<TVelBinaryShortString>(name)->SetValue(value);
}

// After writing 1 and then 2 under "n", ReadIntAttr gives 1 for "n", as the second attribute sits
// under its generated name.
void WriteLongintAttr(TVelBinaryTag &tag, const QString &name, qint32 value)
{
    tag.AddAttribute<TVelBinaryLongint>(name)->SetValue(value);
}

void WriteDoubleAttr(TVelBinaryTag &tag, const QString &name, double value)
{
    tag.AddAttribute<TVelBinaryDouble>(name)->SetValue(value);
}
