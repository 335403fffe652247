#pragma once

// The few zip members a Krita palette holds: found through the archive's central directory,
// stored or deflated, checked against their CRC; and written the same two ways.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "io/PositionedReader.h"
#include "model/Result.h"

namespace tintwell {

// The bytes of member `name`, nothing when the archive has no such member; the message when
// the archive or the member is damaged, of a kind this reader does not take, or larger than
// `limit` bytes unpacked.
Result<std::optional<std::vector<uint8_t>>> readZipMember(const PositionedReader& file,
                                                          const std::string& name, size_t limit);

struct ZipMember {
    std::string name;
    std::vector<uint8_t> bytes;
    bool deflate = true;  // stored as it is otherwise
};

// An archive of the members in order, with a fixed date, so the same members give the same
// bytes.
std::vector<uint8_t> writeZip(const std::vector<ZipMember>& members);

}  // namespace tintwell
