#pragma once
// The tagged binary stream: small structured documents as a tree of named tags, each with typed
// attributes and child tags, read and written as one binary file.
#include "core/VelBinaryAttribute.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

class QIODevice;
class TVelBinaryTag;

// The result of a tag search: references to tags owned by the tree.
class TVelBinaryTagList
{
public:
    int Count() const { return int(m_tags.size()); }
    TVelBinaryTag *Item(int index) const;
    void add(TVelBinaryTag *tag) { m_tags.push_back(tag); }

private:
    std::vector<TVelBinaryTag *> m_tags;
};

// Lives as long as a reference is held.
using IVelBinaryTagList = std::shared_ptr<const TVelBinaryTagList>;

class TVelBinaryTag : public TVelCollection
{
    VEL_DECLARE_CLASS(TVelBinaryTag)
public:
    TVelBinaryTag();
    ~TVelBinaryTag() override;

    // Single-byte text of at most 255 bytes; names compare byte for byte.
    QByteArray Name() const { return m_name; }
    void SetName(const QByteArray &name) { m_name = name.left(255); }
    TVelBinaryAttributes &Attributes() { return *m_attributes; }
    const TVelBinaryAttributes &Attributes() const { return *m_attributes; }

    TVelBinaryTag *AddTag(const QByteArray &name);
    TVelBinaryTag *AddChild();
    TVelBinaryTag *FindTag(const QByteArray &name) const;
    IVelBinaryTagList FindTags(const QByteArray &name, bool recursive) const;
    int TagCount() const { return Count(); }
    TVelBinaryTag *Tag(int index) const { return static_cast<TVelBinaryTag *>(Item(index)); }

    // A new attribute of the class, without a value, under the name if that is free and valid.
    TVelBinaryAttribute *AddAttribute(const VelItemClass &cls, const QString &name);
    template <class T> T *AddAttribute(const QString &name)
    {
        return static_cast<T *>(AddAttribute(T::staticClass(), name));
    }
    TVelBinaryAttribute *FindAttribute(const QString &name) const;

    // Removes all children, then all attributes; the name stays.
    virtual void ClearAll();
    void Assign(const TVelCollectionItem &source) override;
    bool CanCreateItem(const VelItemClass &cls) override;
    bool CanAdd(TVelCollectionItem *item) override;

private:
    void collectTags(const QByteArray &name, bool recursive, TVelBinaryTagList &into) const;

    QByteArray m_name;
    std::unique_ptr<TVelBinaryAttributes> m_attributes;
};

class TVelBinaryStreamData : public TVelBinaryTag
{
    VEL_DECLARE_CLASS(TVelBinaryStreamData)
public:
    enum LoadResult { Loaded = 0, WrongVersion = 1, NoSignature = 2, ReadError = 3 };
    // Deeper nesting than this counts as a damaged file.
    static constexpr int MaxDepth = 256;

    QByteArray StreamType;
    QByteArray StreamVersion;

    void ClearAll() override;

    // Raises VelError when the file cannot be opened.
    int LoadFromFile(const QString &path);
    // Never raises: the result code tells what went wrong; with ReadError the object keeps what was
    // read before the fault.
    int LoadFromStream(QIODevice &stream);
    int LoadFromBytes(const QByteArray &data);
    // Raise VelError when the file cannot be created, for an attribute of an unregistered class,
    // or when the stream takes fewer bytes than written.
    void SaveToFile(const QString &path);
    void SaveToStream(QIODevice &stream);
    QByteArray SaveToBytes();
};

// Convenience readers: a missing attribute, one without a value or of another type gives the default.
bool ReadBoolAttr(const TVelBinaryTag &tag, const QString &name, bool def);
double ReadDateTimeAttr(const TVelBinaryTag &tag, const QString &name, double def);
qint64 ReadIntAttr(const TVelBinaryTag &tag, const QString &name, qint64 def);
QByteArray ReadStringAttr(const TVelBinaryTag &tag, const QString &name, const QByteArray &def);

// Convenience writers: each appends a new attribute; one of the same name stays as it is and the
// new one keeps a generated name.
void WriteBoolAttr(TVelBinaryTag &tag, const QString &name, bool value);
void WriteAnsiStringAttr(TVelBinaryTag &tag, const QString &name, const QByteArray &value);
void WriteShortStringAttr(TVelBinaryTag &tag, const QString &name, const QByteArray &value);
void WriteLongintAttr(TVelBinaryTag &tag, const QString &name, qint32 value);
void WriteDoubleAttr(TVelBinaryTag &tag, const QString &name, double value);
