/*
 * Stores preference values through QSettings and hands them back as raw bytes, whichever form the
 * backend keeps them in. Writing turns 32-bit data into a number and reading turns it back, both
 * with the lowest byte first, so set and query must agree on that order.
 */
#include "platform/QtRegistryKey.h"

#include <QByteArray>
#include <QVariant>

namespace tintwell {

QtRegistryKey::QtRegistryKey()
    : settings_(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                            QStringLiteral("Tintwell"), QStringLiteral("4"))) {}

QtRegistryKey::QtRegistryKey(const QString& iniPath)
    : settings_(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

std::optional<std::vector<uint8_t>> QtRegistryKey::query(const std::string& name,
                                                         size_t bufferSize) const {
    const QVariant value = settings_->value(QString::fromStdString(name));
    if (!value.isValid()) return std::nullopt;
    std::vector<uint8_t> bytes;
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray data = value.toByteArray();
        bytes.assign(data.begin(), data.end());
    } else {
        // Numbers come back from an INI file as text and from the registry as signed 32-bit
        // integers; both mean the same 32 bits. Anything else is not ours.
        bool ok = false;
        const QString text = value.toString().trimmed();
        // Base 0 also accepts a 0x prefix.
        long long number = text.toLongLong(&ok, 0);
        if (!ok) {
            const qulonglong unsignedNumber = text.toULongLong(&ok, 0);
            number = static_cast<long long>(unsignedNumber);
            if (!ok || unsignedNumber > 0xFFFFFFFFull) return std::nullopt;
        }
        // Accepts the signed and the unsigned 32-bit range together: -1 and 4294967295 both end as
        // FF FF FF FF.
        if (number < -2147483648LL || number > 0xFFFFFFFFLL) return std::nullopt;
        const auto v = static_cast<uint32_t>(number);
        // Lowest byte first whatever the machine: 258 is 0x102 and gives 02 01 00 00.
        bytes = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    }
    // A value too long for the caller is absent, never cut short; a number needs room for 4 bytes.
    if (bytes.size() > bufferSize) return std::nullopt;
    return bytes;
}

void QtRegistryKey::set(const std::string& name, Type type, const std::vector<uint8_t>& data) {
    const QString key = QString::fromStdString(name);
    if (type == Type::Binary) {
        settings_->setValue(key, QByteArray(reinterpret_cast<const char*>(data.data()),
                                            static_cast<qsizetype>(data.size())));
        return;
    }
    uint32_t v = 0;
    // The reverse of the split in query: 02 01 00 00 gives 258. Missing high bytes count as zero,
    // and bytes after the fourth are ignored.
    for (size_t i = 0; i < data.size() && i < 4; ++i) v |= uint32_t(data[i]) << (8 * i);
    settings_->setValue(key, static_cast<quint32>(v));
}

}  // namespace tintwell
