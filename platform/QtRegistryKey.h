#pragma once

#include <QSettings>
#include <QString>

#include <memory>

#include "model/RegistryKey.h"

namespace tintwell {

// The preferences key on QSettings: the per-user registry key "SOFTWARE\Tintwell\4" on
// Windows, ~/.config/Tintwell/4.conf elsewhere. Binary values are stored as byte arrays, 32-bit
// values as numbers; a stored value that is neither reads as absent.
class QtRegistryKey final : public RegistryKey {
  public:
    QtRegistryKey();
    // A key kept in the given INI file.
    explicit QtRegistryKey(const QString& iniPath);

    std::optional<std::vector<uint8_t>> query(const std::string& name,
                                              size_t bufferSize) const override;
    void set(const std::string& name, Type type, const std::vector<uint8_t>& data) override;
    void sync() { settings_->sync(); }

  private:
    std::unique_ptr<QSettings> settings_;
};

}  // namespace tintwell
