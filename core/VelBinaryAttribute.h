#pragma once
// Typed attributes of the tagged binary stream: the attribute base class, the twenty value classes
// with their type codes, the blob family (raw bytes, pictures, graphics, shift state) and the two
// registries of data types and graphic classes.
#include "core/VelCollection.h"
#include "core/VelNamespace.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <memory>

class QIODevice;

// Reads the payloads of a stream held in memory. Every read delivers all the bytes asked for or
// raises VelStreamError, so lengths and counts from a damaged file never run past its end.
class VelStreamReader
{
public:
    explicit VelStreamReader(const QByteArray &data) : m_data(data) {}
    qint64 left() const { return m_data.size() - m_pos; }
    void read(void *into, qint64 size);
    QByteArray readBytes(qint64 size);
    std::uint8_t readU8();
    std::uint16_t readU16();
    std::uint32_t readU32();
    std::uint64_t readU64();
    QByteArray readShortString();

private:
    const QByteArray &m_data;
    qint64 m_pos = 0;
};

// Writes to a device; a device that takes fewer bytes raises VelStreamError.
class VelStreamWriter
{
public:
    explicit VelStreamWriter(QIODevice &device) : m_device(device) {}
    void write(const void *data, qint64 size);
    void write(const QByteArray &bytes) { write(bytes.constData(), bytes.size()); }
    void writeU8(std::uint8_t value) { write(&value, 1); }
    void writeU16(std::uint16_t value);
    void writeU32(std::uint32_t value);
    void writeU64(std::uint64_t value);
    // Cut to 255 bytes.
    void writeShortString(const QByteArray &text);

private:
    QIODevice &m_device;
};

class TVelBinaryAttributes;

class TVelBinaryAttribute : public TVelKompositionItem
{
    VEL_DECLARE_CLASS(TVelBinaryAttribute)
public:
    TVelBinaryAttribute();

    std::unique_ptr<TVelCollectionItem> SetCollection(TVelCollection *collection) override;
    void Assign(const TVelCollectionItem &source) override;

    virtual void WriteValue(VelStreamWriter &out) = 0;
    virtual void ReadValue(VelStreamReader &in) = 0;
    virtual void SetAsText(const QString &text) = 0;
    virtual QString GetAsText() const = 0;

    // 1 to 20: the first value class, in code order, that the class inherits from; 0 for none.
    static int TypeCode(const VelItemClass &cls);
    int TypeCode() const { return TypeCode(classType()); }
    static const VelItemClass *ClassOfTypeCode(int code);
    static void RegisterBinaryDataType(const VelItemClass &cls);
    static const VelItemClass *FindDataType(const QByteArray &name);

    QByteArray ClassNameShort() const { return QByteArray(classType().name).left(255); }
    QString Name() const { return m_member.GetName(); }
    // Refused (the old name stays) when empty, containing "." or used by another attribute of the tag.
    bool SetName(const QString &name) { return m_member.TrySetName(name, true); }
    bool IsNull() const { return m_isNull; }
    void SetIsNull(bool isNull) { m_isNull = isNull; }
    IVelNamespaceMember *namespaceMember() { return &m_member; }

    // The attribute body of a stream: name, null mark and payload.
    void WriteBody(VelStreamWriter &out);
    void ReadBody(VelStreamReader &in);

protected:
    void valueSet() { m_isNull = false; }

private:
    bool m_isNull = true;
    TVelNamespaceMemberImplementation m_member;
};

// The attributes of one tag, with unique names.
class TVelBinaryAttributes : public TVelCollection
{
    VEL_DECLARE_CLASS(TVelBinaryAttributes)
public:
    TVelBinaryAttributes() = default;
    ~TVelBinaryAttributes() override;
    IVelNamespace *Namespace() { return &m_namespace; }
    TVelBinaryAttribute *Attribute(int index) const { return static_cast<TVelBinaryAttribute *>(Item(index)); }
    bool CanCreateItem(const VelItemClass &cls) override;
    bool CanAdd(TVelCollectionItem *item) override;

private:
    TVelNamespaceImplementation m_namespace;
};

// A value attribute whose value is one plain C++ value.
template <class T, class Derived> class VelValueAttribute : public TVelBinaryAttribute
{
public:
    using ValueType = T;
    T GetValue() const { return m_value; }
    virtual void SetValue(T value)
    {
        m_value = value;
        valueSet();
    }
    void Assign(const TVelCollectionItem &source) override
    {
        TVelBinaryAttribute::Assign(source);
        if (const auto *from = dynamic_cast<const Derived *>(&source))
            m_value = from->m_value;
    }

protected:
    T m_value{};
};

#define VEL_VALUE_CLASS(Cls, T)                                                                    \
    class Cls : public VelValueAttribute<T, Cls>                                                   \
    {                                                                                              \
        VEL_DECLARE_CLASS(Cls)                                                                     \
    public:                                                                                        \
        void WriteValue(VelStreamWriter &out) override;                                            \
        void ReadValue(VelStreamReader &in) override;                                              \
        void SetAsText(const QString &text) override;                                              \
        QString GetAsText() const override;                                                        \
    };

VEL_VALUE_CLASS(TVelBinaryBoolean, bool)
// The value times 10000, as the stream holds it.
VEL_VALUE_CLASS(TVelBinaryCurrency, std::int64_t)
// Days since 30 December 1899; the fraction is the time of day.
VEL_VALUE_CLASS(TVelBinaryDateTime, double)
VEL_VALUE_CLASS(TVelBinaryReal48, double)
VEL_VALUE_CLASS(TVelBinarySingle, float)
VEL_VALUE_CLASS(TVelBinaryDouble, double)
VEL_VALUE_CLASS(TVelBinaryComp, std::int64_t)
VEL_VALUE_CLASS(TVelBinaryByte, std::uint8_t)
VEL_VALUE_CLASS(TVelBinaryShortint, std::int8_t)
VEL_VALUE_CLASS(TVelBinaryChar, char16_t)
VEL_VALUE_CLASS(TVelBinaryWord, std::uint16_t)
VEL_VALUE_CLASS(TVelBinarySmallint, std::int16_t)
VEL_VALUE_CLASS(TVelBinaryLongword, std::uint32_t)
VEL_VALUE_CLASS(TVelBinaryLongint, std::int32_t)
VEL_VALUE_CLASS(TVelBinaryInt64, std::int64_t)
// Single-byte text in the system code page.
VEL_VALUE_CLASS(TVelBinaryAnsiString, QByteArray)
VEL_VALUE_CLASS(TVelBinaryWideString, QString)

// The 80-bit value is held as a double; the bytes read from a stream are kept and written back
// unchanged until a new value is set, so an unchanged file saves identically.
class TVelBinaryExtended : public VelValueAttribute<double, TVelBinaryExtended>
{
    VEL_DECLARE_CLASS(TVelBinaryExtended)
public:
    void SetValue(double value) override;
    void Assign(const TVelCollectionItem &source) override;
    void WriteValue(VelStreamWriter &out) override;
    void ReadValue(VelStreamReader &in) override;
    void SetAsText(const QString &text) override;
    QString GetAsText() const override;

private:
    QByteArray m_raw;
};

// At most 255 bytes of single-byte text.
class TVelBinaryShortString : public VelValueAttribute<QByteArray, TVelBinaryShortString>
{
    VEL_DECLARE_CLASS(TVelBinaryShortString)
public:
    void SetValue(QByteArray value) override;
    void WriteValue(VelStreamWriter &out) override;
    void ReadValue(VelStreamReader &in) override;
    void SetAsText(const QString &text) override;
    QString GetAsText() const override;
};

class TVelBinaryBlob : public TVelBinaryAttribute
{
    VEL_DECLARE_CLASS(TVelBinaryBlob)
public:
    void Assign(const TVelCollectionItem &source) override;
    void WriteValue(VelStreamWriter &out) override;
    void ReadValue(VelStreamReader &in) override;
    void SetAsText(const QString &text) override;
    QString GetAsText() const override;

    virtual void BeforeSetContent() {}
    virtual void AfterSetContent() {}
    virtual void BeforeGetContent() {}
    virtual void AfterGetContent() {}
    virtual qint64 Size() { return m_buffer.size(); }
    // The content size when it fits into capacity (and is copied), else the size negated.
    qint64 ReadBuffer(void *destination, qint64 capacity);
    void WriteBuffer(const void *source, qint64 length);
    // The blob's value operations: they leave IsNull alone.
    char *SetSize(qint64 size);
    char *GetValue() { return m_buffer.data(); }
    // The whole content, through the hooks.
    QByteArray content();
    void setContent(const QByteArray &bytes) { WriteBuffer(bytes.constData(), bytes.size()); }

protected:
    QByteArray m_buffer;
};

// Stands in for the platform's graphic classes: a graphic that writes itself into bytes and reads
// itself back.
class VelGraphic
{
public:
    virtual ~VelGraphic() = default;
    virtual QByteArray className() const = 0;
    virtual std::unique_ptr<VelGraphic> clone() const = 0;
    virtual bool isEmpty() const = 0;
    virtual QByteArray save() const = 0;
    // Raises VelConvertError on data it cannot read.
    virtual void load(const QByteArray &data) = 0;
};

// Bitmap, icon and JPEG through QImage. The bytes read are kept and written back until the image
// changes, so a picture from an existing file saves unchanged.
class VelImageGraphic : public VelGraphic
{
public:
    VelImageGraphic(QByteArray className, const char *format) : m_className(std::move(className)), m_format(format) {}
    QByteArray className() const override { return m_className; }
    std::unique_ptr<VelGraphic> clone() const override { return std::make_unique<VelImageGraphic>(*this); }
    bool isEmpty() const override { return m_image.isNull(); }
    QByteArray save() const override;
    void load(const QByteArray &data) override;
    QImage image() const { return m_image; }
    void setImage(const QImage &image);

private:
    QByteArray m_className;
    const char *m_format;
    QImage m_image;
    QByteArray m_data;
};

// A metafile is kept as opaque bytes.
class VelMetafileGraphic : public VelGraphic
{
public:
    QByteArray className() const override { return QByteArrayLiteral("TMetafile"); }
    std::unique_ptr<VelGraphic> clone() const override { return std::make_unique<VelMetafileGraphic>(*this); }
    bool isEmpty() const override { return m_data.isEmpty(); }
    QByteArray save() const override { return m_data; }
    void load(const QByteArray &data) override { m_data = data; }
    QByteArray data() const { return m_data; }
    void setData(const QByteArray &data) { m_data = data; }

private:
    QByteArray m_data;
};

struct VelGraphicClass
{
    QByteArray name;
    std::unique_ptr<VelGraphic> (*create)();
};

class TVelBinaryPicture : public TVelBinaryBlob
{
    VEL_DECLARE_CLASS(TVelBinaryPicture)
public:
    static void RegisterGraphicClass(const VelGraphicClass &cls);
    static bool isGraphicClassRegistered(const QByteArray &name);

    void Assign(const TVelCollectionItem &source) override;
    void BeforeGetContent() override;
    void AfterGetContent() override;
    void AfterSetContent() override;
    qint64 Size() override;

    const VelGraphic *Graphic() const { return m_graphic.get(); }
    // Raises VelError for a graphic of an unregistered class.
    void SetGraphic(const VelGraphic *graphic);

private:
    std::unique_ptr<VelGraphic> m_graphic;
    bool m_filled = false;
};

class TVelBinaryGraphic : public TVelBinaryBlob
{
    VEL_DECLARE_CLASS(TVelBinaryGraphic)
public:
    virtual std::unique_ptr<VelGraphic> CreateGraphic() const = 0;

    void Assign(const TVelCollectionItem &source) override;
    void BeforeGetContent() override;
    void AfterGetContent() override;
    void AfterSetContent() override;
    qint64 Size() override;

    VelGraphic *Graphic() const { return m_graphic.get(); }
    void SetGraphic(const VelGraphic &graphic);

protected:
    // Run by each concrete class's constructor: an empty graphic of its class.
    void initGraphic();

private:
    std::unique_ptr<VelGraphic> m_graphic;
    bool m_filled = false;
};

#define VEL_GRAPHIC_CLASS(Cls)                                                                     \
    class Cls : public TVelBinaryGraphic                                                           \
    {                                                                                              \
        VEL_DECLARE_CLASS(Cls)                                                                     \
    public:                                                                                        \
        Cls() { initGraphic(); }                                                                   \
        std::unique_ptr<VelGraphic> CreateGraphic() const override;                                \
    };

VEL_GRAPHIC_CLASS(TVelBinaryBitmap)
VEL_GRAPHIC_CLASS(TVelBinaryIcon)
VEL_GRAPHIC_CLASS(TVelBinaryMetafile)
VEL_GRAPHIC_CLASS(TVelBinaryJPEG)

// A blob of two bytes for a keyboard and mouse shift state.
class TVelBinaryTShiftState : public TVelBinaryBlob
{
    VEL_DECLARE_CLASS(TVelBinaryTShiftState)
public:
    TVelBinaryTShiftState() { m_buffer = QByteArray(2, '\0'); }
};
