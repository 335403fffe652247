/*
 * Reads one named member out of a zip file and builds whole archives in memory. Reading starts at
 * the back: endRecord finds the closing record, which gives the central directory; the entry there
 * gives the sizes, the CRC and the place of the local header, and the data follows that header.
 * Writing goes the other way, with members first, then the directory, then the closing record.
 * Both directions use raw deflate streams through zlib and take the CRC over the unpacked bytes.
 */
#include "formats/ZipArchive.h"

#include <zlib.h>

#include <algorithm>
#include <new>

#include "io/ByteOrder.h"

namespace tintwell {

namespace {

constexpr uint32_t LocalHeader = 0x04034B50;
constexpr uint32_t CentralHeader = 0x02014B50;
constexpr uint32_t EndOfDirectory = 0x06054B50;
// The fixed part of the end record, without its comment.
constexpr uint64_t EndSize = 22;
constexpr uint64_t MaxComment = 0xFFFF;
constexpr uint32_t Stored = 0;
constexpr uint32_t Deflated = 8;
constexpr uint32_t DosDate = (0 << 9) | (1 << 5) | 1;  // 1 January 1980

const char* const Damaged = "This zip archive is damaged or incomplete.";

// Where the end-of-directory record starts: it ends the file, after a comment of up to 64 KB.
std::optional<uint64_t> endRecord(const PositionedReader& file) {
    if (file.size() < EndSize) return std::nullopt;
    const uint64_t lowest =
        file.size() > EndSize + MaxComment ? file.size() - EndSize - MaxComment : 0;
    // The test compares before it decrements, so the body sees file.size() - EndSize first and
    // `lowest` last, and the unsigned counter works even when `lowest` is 0. In a 100-byte file it
    // tries 78 down to 0.
    for (uint64_t at = file.size() - EndSize + 1; at-- > lowest;) {
        // The signature alone could turn up inside a comment, so the comment length must also
        // reach exactly to the end of the file. A record at 70 in a 100-byte file needs a comment
        // length of 8.
        if (file.u32le(at) == EndOfDirectory && at + EndSize + file.u16le(at + 20) == file.size())
            return at;
    }
    return std::nullopt;
}

Result<std::vector<uint8_t>> inflated(const std::vector<uint8_t>& packed, size_t size) {
    std::vector<uint8_t> out;
    try {
        // The size comes from the archive's directory, so running out of memory here is reported
        // as a damaged archive instead of escaping as an exception.
        out.resize(size);
    } catch (const std::bad_alloc&) {
        return Failure{Damaged};
    }
    z_stream z{};
    // Negative window bits select a raw stream without zlib's header and checksum, which is how
    // zip stores deflated data. deflated uses the same value.
    if (inflateInit2(&z, -15) != Z_OK) return Failure{Damaged};
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = static_cast<uInt>(packed.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int status = inflate(&z, Z_FINISH);
    // The stream has to end and fill the buffer exactly, so a member that unpacks to fewer or more
    // bytes than its directory entry states is refused.
    const bool whole = status == Z_STREAM_END && z.avail_out == 0;
    inflateEnd(&z);
    if (!whole) return Failure{Damaged};
    return out;
}

std::vector<uint8_t> deflated(const std::vector<uint8_t>& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream, since the bound depends on its settings. A buffer
    // of this size lets a single call with Z_FINISH write everything.
    const size_t bound = size_t{deflateBound(&z, static_cast<uLong>(bytes.size()))} + 16;
    std::vector<uint8_t> out(bound);
    z.next_in = const_cast<Bytef*>(bytes.data());
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(bound);
    deflate(&z, Z_FINISH);
    // Only ever shortened: the stream fits the bound zlib gave for it.
    out.erase(
        out.begin() + static_cast<std::ptrdiff_t>(bound - std::min<size_t>(z.avail_out, bound)),
        out.end());
    deflateEnd(&z);
    return out;
}

// Starts from 0, so empty input gives 0.
uint32_t crcOf(const std::vector<uint8_t>& bytes) {
    return static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

}  // namespace

Result<std::optional<std::vector<uint8_t>>> readZipMember(const PositionedReader& file,
                                                          const std::string& name, size_t limit) {
    const auto end = endRecord(file);
    if (!end) return Failure{Damaged};
    const uint64_t count = file.u16le(*end + 10);
    uint64_t at = file.u32le(*end + 16);
    for (uint64_t i = 0; i < count; ++i) {
        // Checked before the other fields are read: the 46 fixed bytes of an entry must lie ahead
        // of the end record.
        if (at + 46 > *end || file.u32le(at) != CentralHeader) return Failure{Damaged};
        const uint32_t flags = file.u16le(at + 8);
        const uint32_t method = file.u16le(at + 10);
        const uint32_t crc = file.u32le(at + 16);
        const uint64_t packedSize = file.u32le(at + 20);
        const uint64_t size = file.u32le(at + 24);
        const uint64_t nameLength = file.u16le(at + 28);
        // An entry is its fixed part plus name, extra field and comment; a ten-character name with
        // neither of the others makes 56 bytes.
        const uint64_t next = at + 46 + nameLength + file.u16le(at + 30) + file.u16le(at + 32);
        const uint64_t local = file.u32le(at + 42);
        const std::vector<uint8_t> own = file.read(at + 46, static_cast<size_t>(nameLength));
        // Moved on before the name is compared, so that `continue` goes to the next entry. The
        // rest of the loop body uses the values already read.
        at = next;
        if (std::string(own.begin(), own.end()) != name) continue;

        // Bit 0 of the flags marks an encrypted member. This is tested after the name, so other
        // members of an unsupported kind do not stop the search.
        if ((flags & 1) != 0 || (method != Stored && method != Deflated))
            return Failure{"This zip archive holds its palette in a way Tintwell cannot read."};
        if (size > limit) return Failure{"This zip archive's palette is too large."};
        if (local + 30 > file.size() || file.u32le(local) != LocalHeader) return Failure{Damaged};
        // The local header has its own name and extra field lengths, and the extra field may
        // differ from the one in the directory, so the start of the data is worked out from the
        // local lengths.
        const uint64_t data = local + 30 + file.u16le(local + 26) + file.u16le(local + 28);
        if (data + packedSize > file.size()) return Failure{Damaged};
        // A deflated stream never shrinks a byte to less than a thousandth of one.
        if (method == Deflated && size > packedSize * 1032 + 64) return Failure{Damaged};
        // By now the claimed size is bounded as well: 10 deflated bytes can claim at most 10 *
        // 1032 + 64 = 10384.
        const std::vector<uint8_t> packed = file.read(data, static_cast<size_t>(packedSize));
        std::vector<uint8_t> bytes;
        if (method == Stored) {
            if (packedSize != size) return Failure{Damaged};
            bytes = packed;
        } else {
            auto unpacked = inflated(packed, static_cast<size_t>(size));
            if (!unpacked) return unpacked.failure();
            bytes = std::move(*unpacked);
        }
        if (crcOf(bytes) != crc) return Failure{Damaged};
        return std::optional<std::vector<uint8_t>>(std::move(bytes));
    }
    // An empty optional inside a successful result: the archive was readable but has no member of
    // this name.
    return std::optional<std::vector<uint8_t>>();
}

std::vector<uint8_t> writeZip(const std::vector<ZipMember>& members) {
    std::vector<uint8_t> out, directory;
    for (const ZipMember& m : members) {
        const std::vector<uint8_t> data = m.deflate ? deflated(m.bytes) : m.bytes;
        const uint32_t crc = crcOf(m.bytes);
        // Taken before the local header is appended, because the directory entry must point at
        // that header.
        const auto offset = static_cast<uint32_t>(out.size());
        // Writes both kinds of header, as they share their fields in the same order. The local one
        // comes to 30 bytes before the name and the central one to 46, the same sizes
        // readZipMember steps by.
        const auto header = [&](std::vector<uint8_t>& to, bool central) {
            appendU32le(to, central ? CentralHeader : LocalHeader);
            if (central) appendU16le(to, 20);  // made by: version 2.0
            appendU16le(to, 20);               // needed to extract: 2.0
            appendU16le(to, 0);                // flags
            appendU16le(to, m.deflate ? Deflated : Stored);
            appendU16le(to, 0);  // time
            appendU16le(to, DosDate);
            appendU32le(to, crc);
            appendU32le(to, static_cast<uint32_t>(data.size()));
            appendU32le(to, static_cast<uint32_t>(m.bytes.size()));
            appendU16le(to, static_cast<uint32_t>(m.name.size()));
            appendU16le(to, 0);  // extra field
            if (central) {
                appendU16le(to, 0);  // comment
                appendU16le(to, 0);  // disk
                appendU16le(to, 0);  // internal attributes
                appendU32le(to, 0);  // external attributes
                appendU32le(to, offset);
            }
            to.insert(to.end(), m.name.begin(), m.name.end());
        };
        header(out, false);
        out.insert(out.end(), data.begin(), data.end());
        header(directory, true);
    }
    // Noted before the directory is appended; afterwards out.size() would be its end.
    const auto directoryAt = static_cast<uint32_t>(out.size());
    out.insert(out.end(), directory.begin(), directory.end());
    appendU32le(out, EndOfDirectory);
    appendU16le(out, 0);
    appendU16le(out, 0);
    appendU16le(out, static_cast<uint32_t>(members.size()));
    appendU16le(out, static_cast<uint32_t>(members.size()));
    appendU32le(out, static_cast<uint32_t>(directory.size()));
    appendU32le(out, directoryAt);
    // No comment, so endRecord finds this record at the first position it tries.
    appendU16le(out, 0);
    return out;
}

}  // namespace tintwell
