#if defined(_WIN32)

#include <algorithm>
#include <cstring>

#include "io/FileLayer.h"
#include "io/PositionedReader.h"
#include "io/WindowsFiles.h"

namespace tintwell {

namespace {

using windows::Handle;

std::optional<PositionedReader::BytePieces> readPipe(HANDLE pipe, uint64_t limit) {
    return readStream(limit, [pipe](uint8_t* dst, size_t room) -> int64_t {
        DWORD got = 0;
        if (::ReadFile(pipe, dst, static_cast<DWORD>(std::min(room, windows::MaxTransfer)), &got,
                       nullptr))
            return got;
        // A closed writer ends a pipe with ERROR_BROKEN_PIPE, not with a read of 0.
        return ::GetLastError() == ERROR_BROKEN_PIPE ? 0 : -1;
    });
}

}  // namespace

std::optional<PositionedReader> PositionedReader::open(const std::string& path) {
    Handle file;
    if (path == "-") {
        const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
        HANDLE own = nullptr;
        if (input == nullptr || input == INVALID_HANDLE_VALUE ||
            !::DuplicateHandle(::GetCurrentProcess(), input, ::GetCurrentProcess(), &own, 0, FALSE,
                               DUPLICATE_SAME_ACCESS))
            return std::nullopt;
        file = Handle(own);
    } else {
        const auto wide = windows::widePath(path);
        if (!wide) return std::nullopt;
        // Others may go on reading, writing, renaming or deleting the file meanwhile, as on
        // POSIX systems; a folder does not open without FILE_FLAG_BACKUP_SEMANTICS.
        file = Handle(::CreateFileW(wide->c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    }
    if (!file) return std::nullopt;
    switch (::GetFileType(file.get())) {
        case FILE_TYPE_DISK: {
            LARGE_INTEGER size{};
            if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return std::nullopt;
            PositionedReader r;
            r.file_ = reinterpret_cast<intptr_t>(file.release());
            r.size_ = static_cast<uint64_t>(size.QuadPart);
            return r;
        }
        case FILE_TYPE_PIPE: {
            auto bytes = readPipe(file.get(), MaxStreamBytes);
            if (!bytes) return std::nullopt;
            return fromPieces(std::move(*bytes));
        }
        default:
            // A console, the NUL device, a printer port: nothing a palette is read from.
            return std::nullopt;
    }
}

void PositionedReader::closeFile(intptr_t file) {
    ::CloseHandle(reinterpret_cast<HANDLE>(file));
}

size_t PositionedReader::readFromFile(uint64_t offset, uint8_t* dst, size_t n) const {
    return windows::readAt(reinterpret_cast<HANDLE>(file_), offset, dst, n);
}

void PositionedReader::readScatteredFromFile(uint64_t offset,
                                             std::span<const std::span<uint8_t>> pieces) const {
    // Windows has no positioned gathered read for ordinary (buffered) files. Rows of an image
    // are small, so runs of them are read in one call through a buffer and handed out.
    constexpr size_t Staging = size_t(256) << 10;
    std::vector<uint8_t> staged;
    for (size_t p = 0; p < pieces.size();) {
        size_t end = p + 1;
        size_t total = pieces[p].size();
        while (end < pieces.size() && total + pieces[end].size() <= Staging)
            total += pieces[end++].size();
        if (end == p + 1) {
            read(offset, pieces[p].data(), pieces[p].size());
        } else {
            staged.resize(total);
            read(offset, staged.data(), total);
            size_t at = 0;
            for (size_t k = p; k < end; ++k) {
                if (!pieces[k].empty())
                    std::memcpy(pieces[k].data(), staged.data() + at, pieces[k].size());
                at += pieces[k].size();
            }
        }
        offset += total;
        p = end;
    }
}

}  // namespace tintwell

#endif
