#if defined(_WIN32)

#include <cstdio>
#include <new>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "io/AtomicWriter.h"
#include "io/FileLayer.h"
#include "io/WindowsFiles.h"

namespace tintwell {

namespace {

using windows::Handle;

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Writes the pieces one after another. Small ones are put together first, so that a file
// of many short rows takes few calls.
bool writePieces(HANDLE file, std::span<const ByteSpan> pieces) {
    constexpr size_t Gather = size_t(256) << 10;
    std::vector<uint8_t> gathered;
    for (const ByteSpan& piece : pieces) {
        if (gathered.size() + piece.size() > Gather) {
            if (!windows::writeAll(file, gathered.data(), gathered.size())) return false;
            gathered.clear();
        }
        if (piece.size() >= Gather) {
            if (!windows::writeAll(file, piece.data(), piece.size())) return false;
        } else {
            gathered.insert(gathered.end(), piece.begin(), piece.end());
        }
    }
    return windows::writeAll(file, gathered.data(), gathered.size());
}

// A target that exists and is no file on a disk: a device (NUL, a port), a pipe, a console.
// It is written into as it is.
Result<void> writeInto(HANDLE target, std::span<const ByteSpan> pieces) {
    if (!writePieces(target, pieces)) return writeFailed();
    // Only a disk file has buffers to flush; flushing a pipe would wait for its reader.
    if (::GetFileType(target) == FILE_TYPE_DISK && !::FlushFileBuffers(target))
        return writeFailed();
    return {};
}

// The folder part of a name, with its separator, and the name in it.
std::pair<std::wstring, std::wstring> splitName(const std::wstring& path) {
    size_t cut = path.find_last_of(L"\\/");
    if (cut == std::wstring::npos && path.size() >= 2 && path[1] == L':') cut = 1;  // "C:x"
    if (cut == std::wstring::npos) return {std::wstring(), path};
    return {path.substr(0, cut + 1), path.substr(cut + 1)};
}

std::wstring temporaryName(const std::wstring& folder) {
    static constexpr wchar_t Letters[] =
        L"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 random{std::random_device{}() ^ ::GetCurrentProcessId()};
    std::uniform_int_distribution<size_t> pick(0, sizeof Letters / sizeof Letters[0] - 2);
    std::wstring name = folder + L".tw";
    for (int i = 0; i < 6; ++i) name += Letters[pick(random)];
    return name + L".tmp";
}

bool markForDeletion(HANDLE file, bool gone) {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = gone ? TRUE : FALSE;
    return ::SetFileInformationByHandle(file, FileDispositionInfo, &disposition,
                                        sizeof disposition) != 0;
}

// Writes and flushes a temporary file beside `target`, then puts it in the target's place.
TempOutcome replaceThroughTemporary(const std::wstring& target, bool exists,
                                    std::span<const ByteSpan> pieces) {
    const std::wstring folder = splitName(target).first;
    std::wstring name;
    Handle file;
    for (int attempt = 0; attempt < 100 && !file; ++attempt) {
        name = temporaryName(folder);
        file = Handle(::CreateFileW(name.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
        const DWORD error = ::GetLastError();
        if (!file && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) break;
    }
    if (!file) return TempOutcome::NoTemporaryFile;
    // Until it is whole, the file goes with its handle, so that a program ended half-way
    // (Ctrl+C, the task manager) leaves no temporary file behind.
    const bool marked = markForDeletion(file.get(), true);
    auto discard = [&](TempOutcome outcome) {
        file.close();
        if (!marked) ::DeleteFileW(name.c_str());
        return outcome;
    };
    if (!writePieces(file.get(), pieces) || !::FlushFileBuffers(file.get()))
        return discard(TempOutcome::Failed);
    if (marked && !markForDeletion(file.get(), false)) return discard(TempOutcome::Failed);
    if (!file.close()) {
        ::DeleteFileW(name.c_str());
        return TempOutcome::Failed;
    }
    // ReplaceFileW keeps what the old file had beside its bytes (attributes, access rights,
    // creation time). Where it cannot (some network shares; or it removed the old file and
    // then failed to rename), a write-through rename takes over; on its own it is what puts
    // a new file in place.
    bool renamed = exists && ::ReplaceFileW(target.c_str(), name.c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
    DWORD error = renamed ? 0 : ::GetLastError();
    if (!renamed) {
        renamed = ::MoveFileExW(name.c_str(), target.c_str(),
                                MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
        if (!renamed && (!exists || error == 0)) error = ::GetLastError();
    }
    if (!renamed) {
        // Having taken the old file away, ReplaceFileW failed to put this one in its place:
        // the temporary file is now the only copy, and stays.
        if (error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) return TempOutcome::Failed;
        ::DeleteFileW(name.c_str());
        // A file another program holds open without letting it be deleted can still be
        // written into.
        const bool refused = error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
                             error == ERROR_UNABLE_TO_REMOVE_REPLACED;
        return refused ? TempOutcome::RenameRefused : TempOutcome::Failed;
    }
    return TempOutcome::Ok;
}

bool writeWhole(HANDLE file, std::span<const ByteSpan> pieces) {
    LARGE_INTEGER start{};
    return ::SetFilePointerEx(file, start, nullptr, FILE_BEGIN) && writePieces(file, pieces) &&
           ::SetEndOfFile(file) && ::FlushFileBuffers(file);
}

// Overwrites the file itself: its folder takes no new names, or a rename would cut it off
// from its other names. The old bytes are kept aside and put back if the write fails.
Result<void> overwriteInPlace(const std::wstring& target, std::span<const ByteSpan> pieces) {
    Handle file(::CreateFileW(target.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    if (!file || !::GetFileSizeEx(file.get(), &size) || size.QuadPart < 0) return writeFailed();
    std::vector<uint8_t> old;
    try {
        old.resize(static_cast<size_t>(size.QuadPart));
    } catch (const std::bad_alloc&) {
        return writeFailed();  // a write that may not be undone is not begun
    }
    if (windows::readAt(file.get(), 0, old.data(), old.size()) != old.size()) return writeFailed();
    return writeOrRestore(old, pieces, [&file](std::span<const ByteSpan> bytes) {
        return writeWhole(file.get(), bytes);
    });
}

// Whether the file may be deleted, which replacing it needs: another program holding it
// open without FILE_SHARE_DELETE (as many do) prevents it. Asked first, since a failed
// ReplaceFileW may leave a file of its own behind.
bool mayBeReplaced(const std::wstring& target) {
    const Handle probe(::CreateFileW(target.c_str(), DELETE, ShareAll, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    return static_cast<bool>(probe);
}

Result<void> writeRegular(const std::wstring& target, bool exists, bool linked,
                          std::span<const ByteSpan> pieces) {
    if (splitName(target).second.empty()) return createFailed();
    if (exists && (linked || !mayBeReplaced(target))) return overwriteInPlace(target, pieces);
    if (const auto result = settled(replaceThroughTemporary(target, exists, pieces)))
        return *result;
    if (!exists) return createFailed();
    return overwriteInPlace(target, pieces);
}

// The name a symbolic link (or junction) on the way to the open file leads to, so that the
// link itself is not replaced by a plain file.
std::wstring finalName(HANDLE file, const std::wstring& given) {
    const DWORD needed = ::GetFinalPathNameByHandleW(file, nullptr, 0, FILE_NAME_NORMALIZED);
    if (needed == 0) return given;
    std::vector<wchar_t> name(needed + 1);
    const DWORD got =
        ::GetFinalPathNameByHandleW(file, name.data(), needed + 1, FILE_NAME_NORMALIZED);
    if (got == 0 || got > needed) return given;
    return std::wstring(name.data(), got);
}

}  // namespace

Result<void> writeFileAtomically(const std::string& path, std::span<const ByteSpan> pieces) {
    if (path.empty()) return createFailed();
    if (path == StandardStreamPath) {
        // Whatever the program printed before comes first.
        std::fflush(stdout);
        const HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
        if (out == nullptr || out == INVALID_HANDLE_VALUE) return writeFailed();
        return writeInto(out, pieces);
    }
    const auto wide = windows::widePath(path);
    if (!wide) return createFailed();

    // Whether the file may be written is asked of the file itself: a read-only file, or one
    // the user has no right to write, is refused whatever its folder allows.
    Handle existing(::CreateFileW(wide->c_str(), GENERIC_WRITE, ShareAll, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!existing) {
        // Anything but a missing file (a missing folder, a folder, no right, a bad name) is
        // no file to create.
        if (::GetLastError() != ERROR_FILE_NOT_FOUND) return createFailed();
        return writeRegular(*wide, false, false, pieces);
    }
    if (::GetFileType(existing.get()) != FILE_TYPE_DISK) return writeInto(existing.get(), pieces);
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(existing.get(), &info)) return writeFailed();
    // A read-only file is refused even where opening it for writing worked (Wine run by
    // root, whose Unix rights it goes by, lets that happen).
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY))
        return createFailed();
    // The handle is the file a link leads to; the name's own attributes tell a link.
    const DWORD attributes = ::GetFileAttributesW(wide->c_str());
    const bool link =
        attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
    const std::wstring target = link ? finalName(existing.get(), *wide) : *wide;
    // Replacing and in-place writing both open the file again.
    existing.close();
    return writeRegular(target, true, info.nNumberOfLinks > 1, pieces);
}

// On Windows every file is written at `finish`, the ordinary way.
ProgressiveWriter::ProgressiveWriter(const std::string& path, uint64_t size)
    : path_(path), size_(size) {}
ProgressiveWriter::~ProgressiveWriter() = default;
void ProgressiveWriter::stopFlushing() {}
void ProgressiveWriter::writeAt(uint64_t, std::span<const ByteSpan>) {}
Result<void> ProgressiveWriter::finish(std::span<const ByteSpan> pieces) {
    return writeFileAtomically(path_, pieces);
}
// Nothing was written early, so there is nothing to put in place.
Result<void> ProgressiveWriter::finishEarly() {
    return writeFailed();
}
std::optional<Result<void>> ProgressiveWriter::placeEarly(bool) {
    return std::nullopt;
}

}  // namespace tintwell

#endif
