/*
 * Finds the ethanol record in a method file's bytes, reads the coefficient it stores and rewrites
 * it, and turns each MethodFault into operator text and a fixed code. MethodFile::Open resolves a
 * title against the method folder read from the settings, locks the file, reads it whole into
 * bytes_ and keeps the first failure in fault_, which Stored, Patch and Replace then return
 * without touching anything. FindRecord, Stored and Patched work on bytes_ alone. Patch rewrites
 * the record in place and Replace swaps the whole file through a renamed temporary, and each
 * updates bytes_ only after its write succeeded, so Bytes() keeps matching the file.
 */
#include "core/MethodFile.h"

#include "core/FileIo.h"
#include "core/WriteSteps.h"
#include "platform/FileSearch.h"
#include "platform/LittleEndian.h"
#include "platform/XTPRegistryManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdint>

namespace core {

namespace {

// The working copy: a method is handled only up to this size.
constexpr std::size_t kWorkingCopyBytes = 1000000;
// The component name "этанол" in code page 1251 with its one-byte length prefix.
constexpr std::array<unsigned char, 7> kEthanolKey{0x06, 0xFD, 0xF2, 0xE0, 0xED, 0xEE, 0xEB};
// Offsets count from p, the key's length byte: the coefficient spans p+31..p+38, four bytes
// p+39..p+42 stay as read, and the flag spans p+43..p+46, so a full patch is 16 bytes.
constexpr std::size_t kCoefficientOffset = 31;
constexpr std::size_t kCoefficientSize = 8;
constexpr std::size_t kFlagOffset = 43;
constexpr std::size_t kFlagSize = 4;
constexpr std::uint64_t kFlagValue = 1;

// A title names one file in the method folder, never another folder.
bool IsPlainFileName(std::string_view title) {
    // Rejecting '/' and the two dot names keeps MethodFilePath inside the method folder; a NUL
    // would cut the path short at the system call, so it is rejected too.
    return !title.empty() && title != "." && title != ".." && title.find('/') == std::string_view::npos &&
           title.find('\0') == std::string_view::npos;
}

// Missing or malformed paths become NoSuchFile, permission and read-only errors NotWritable,
// EWOULDBLOCK (a call that would have to wait) Locked, and every other errno IoError.
MethodFault FaultOfOpenError(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EISDIR:
    case EINVAL:
    case ENAMETOOLONG: return MethodFault::NoSuchFile;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY: return MethodFault::NotWritable;
    case EWOULDBLOCK: return MethodFault::Locked;
    default: return MethodFault::IoError;
    }
}

// Nothing past this end is ever searched or written, even when bytes_ holds more.
std::size_t WorkingCopyEnd(std::string_view bytes) { return std::min(bytes.size(), kWorkingCopyBytes); }

MethodFault FindRecordIn(std::string_view bytes, std::size_t& p) {
    // Only the first occurrence counts; the comparator casts each char to unsigned so bytes above
    // 0x7F match whether char is signed or not.
    const std::string_view copy = bytes.substr(0, WorkingCopyEnd(bytes));
    const auto key = std::search(copy.begin(), copy.end(), kEthanolKey.begin(), kEthanolKey.end(),
                                 [](char a, unsigned char b) { return static_cast<unsigned char>(a) == b; });
    if (key == copy.end()) return MethodFault::NoEthanolRecord;
    p = static_cast<std::size_t>(key - copy.begin());
    // Only the first coefficient byte must lie in the working copy: with 130 bytes, p = 98 passes
    // (129 < 130) and p = 99 gives RecordCutShort. StoredCoefficientOf checks again for all eight.
    return p + kCoefficientOffset < copy.size() ? MethodFault::None : MethodFault::RecordCutShort;
}

// The 16 bytes from p + 31 as the patch leaves them: the coefficient, the 4 bytes between as
// they are, the flag; cut at the end of the working copy.
std::string PatchBytes(std::string_view bytes, std::size_t p, double coefficient) {
    const std::size_t begin = p + kCoefficientOffset;
    // Example: p = 100 with a 140-byte working copy gives begin 131 and end 140, a 9-byte patch
    // that holds 8 coefficient bytes and one byte from between; the flag, at patch offset 12,
    // falls outside and is not written.
    const std::size_t end = std::min(p + kFlagOffset + kFlagSize, WorkingCopyEnd(bytes));
    std::string patch(bytes.substr(begin, end - begin));
    const std::string value = platform::LittleEndianBytes(std::bit_cast<std::uint64_t>(coefficient), kCoefficientSize);
    const std::string flag = platform::LittleEndianBytes(kFlagValue, kFlagSize);
    for (std::size_t i = 0; i < value.size() && i < patch.size(); ++i) patch[i] = value[i];
    for (std::size_t i = 0; i < flag.size() && kFlagOffset - kCoefficientOffset + i < patch.size(); ++i)
        patch[kFlagOffset - kCoefficientOffset + i] = flag[i];
    return patch;
}

// pwrite may write less than asked, so the loop resumes at the advanced offset. It retries on
// EINTR and fails on any other error or a zero-byte write.
bool WriteAllAt(int fd, std::string_view bytes, off_t offset) {
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
        offset += n;
    }
    return true;
}

}  // namespace

Message MethodFaultMessage(MethodFault fault) {
    const auto text = [](const char* russian) { return Message{"MethodFault", russian, {}}; };
    switch (fault) {
    case MethodFault::None: return Message::Data("");
    case MethodFault::NoMethodFolder: return text(QT_TRANSLATE_NOOP("MethodFault", "папка методов не задана"));
    case MethodFault::MethodFolderMissing: return text(QT_TRANSLATE_NOOP("MethodFault", "папка методов не найдена"));
    case MethodFault::NoSuchFile: return text(QT_TRANSLATE_NOOP("MethodFault", "файл метода не найден"));
    case MethodFault::NotWritable: return text(QT_TRANSLATE_NOOP("MethodFault", "файл метода защищён от записи"));
    case MethodFault::Locked: return text(QT_TRANSLATE_NOOP("MethodFault", "файл метода занят другой программой"));
    case MethodFault::NoEthanolRecord: return text(QT_TRANSLATE_NOOP("MethodFault", "нет записи этанола"));
    case MethodFault::RecordCutShort:
        return text(QT_TRANSLATE_NOOP("MethodFault", "запись этанола обрезана концом файла"));
    case MethodFault::IoError: return text(QT_TRANSLATE_NOOP("MethodFault", "ошибка чтения или записи файла"));
    case MethodFault::BadCoefficient:
        return text(QT_TRANSLATE_NOOP("MethodFault", "коэффициент не является положительным числом"));
    case MethodFault::NoKeptCopy: return text(QT_TRANSLATE_NOOP("MethodFault", "нет сохранённой копии метода"));
    case MethodFault::BackupFailed: return text(QT_TRANSLATE_NOOP("MethodFault", "не удалось сохранить копию метода"));
    case MethodFault::AuditUnavailable:
        return text(QT_TRANSLATE_NOOP("MethodFault", "журнал изменений недоступен для записи"));
    case MethodFault::RegisterUnavailable:
        return text(QT_TRANSLATE_NOOP("MethodFault", "журнал градуировок недоступен"));
    }
    // Reached only for a value outside the enumerators.
    return Message::Data("?");
}

std::string MethodFaultText(MethodFault fault) { return RussianText(MethodFaultMessage(fault)); }

// Each code becomes the outcome field of audit lines (core/MethodWrite.cpp), so changing one
// changes what the trail says.
std::string MethodFaultCode(MethodFault fault) {
    switch (fault) {
    case MethodFault::None: return "written";
    case MethodFault::NoMethodFolder: return "no-method-folder";
    case MethodFault::MethodFolderMissing: return "method-folder-missing";
    case MethodFault::NoSuchFile: return "no-such-file";
    case MethodFault::NotWritable: return "not-writable";
    case MethodFault::Locked: return "locked";
    case MethodFault::NoEthanolRecord: return "no-ethanol-record";
    case MethodFault::RecordCutShort: return "record-cut-short";
    case MethodFault::IoError: return "io-error";
    case MethodFault::BadCoefficient: return "bad-coefficient";
    case MethodFault::NoKeptCopy: return "no-kept-copy";
    case MethodFault::BackupFailed: return "backup-failed";
    case MethodFault::AuditUnavailable: return "audit-unavailable";
    case MethodFault::RegisterUnavailable: return "register-unavailable";
    }
    return "?";
}

// Read from existing keys only: the method folder is the data system's value, and reading it
// (from ostrel-cli too) must never create keys in the settings.
std::string MethodFolder() {
    return platform::XTPRegistryManager(platform::RootKey::CurrentUser, platform::SectionReading::ExistingKeysOnly)
        .GetStringValue("", "MethodPath", "");
}

MethodFault CheckMethodFolder() {
    const std::string folder = MethodFolder();
    if (folder.empty()) return MethodFault::NoMethodFolder;
    struct stat st;
    // stat follows symbolic links, so a link to a folder is accepted; any stat failure counts as
    // missing.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return MethodFault::MethodFolderMissing;
    return MethodFault::None;
}

std::string MethodFilePath(std::string_view title) { return MethodFolder() + "/" + std::string(title) + ".mtd"; }

std::vector<std::string> ListMethodTitles() {
    std::vector<std::string> titles;
    for (const platform::FileEntry& entry : platform::FindFiles(MethodFolder() + "/*.mtd"))
        if (!entry.isDirectory) titles.push_back(entry.title);
    return titles;
}

MethodFile MethodFile::Open(std::string_view title, Mode mode) {
    MethodFile method;
    method.path_ = MethodFilePath(title);
    // The folder is checked before the title, so an unset folder wins over a bad title. path_ is
    // filled first, so Path() names the file in every refusal.
    if (method.fault_ = CheckMethodFolder(); method.fault_ != MethodFault::None) return method;
    if (!IsPlainFileName(title)) {
        method.fault_ = MethodFault::NoSuchFile;
        return method;
    }
    int error = 0;
    // The lock lives in file_, so it is held as long as this MethodFile exists.
    method.file_ = platform::LockedFile::Open(method.path_, mode, &error);
    if (!method.file_) {
        method.fault_ = FaultOfOpenError(error);
        return method;
    }
    std::optional<std::string> bytes = ReadAll(method.file_->Descriptor());
    if (!bytes) {
        method.fault_ = MethodFault::IoError;
        return method;
    }
    method.bytes_ = std::move(*bytes);
    return method;
}

MethodFault MethodFile::FindRecord(std::size_t& p) const { return FindRecordIn(bytes_, p); }

StoredCoefficient StoredCoefficientOf(std::string_view bytes) {
    std::size_t p = 0;
    if (const MethodFault fault = FindRecordIn(bytes, p); fault != MethodFault::None) return {fault, 0};
    // All eight bytes must lie in the working copy: p = 95 with 130 bytes passes FindRecordIn (126
    // < 130) but ends at 134, so it gives RecordCutShort.
    if (p + kCoefficientOffset + kCoefficientSize > WorkingCopyEnd(bytes)) return {MethodFault::RecordCutShort, 0};
    const std::uint64_t bits = platform::FromLittleEndian(bytes.substr(p + kCoefficientOffset, kCoefficientSize));
    return {MethodFault::None, std::bit_cast<double>(bits)};
}

StoredCoefficient MethodFile::Stored() const {
    // After a failed open bytes_ is empty, so the open's fault is returned instead of searching
    // it.
    if (fault_ != MethodFault::None) return {fault_, 0};
    return StoredCoefficientOf(bytes_);
}

std::string MethodFile::Patched(double coefficient) const {
    std::size_t p = 0;
    // Without a record the bytes come back unchanged, so callers check FindRecord first to tell
    // the two apart.
    if (FindRecord(p) != MethodFault::None) return bytes_;
    std::string patched = bytes_;
    const std::string patch = PatchBytes(bytes_, p, coefficient);
    // As many bytes are put back as are replaced, so the file keeps its length.
    patched.replace(p + kCoefficientOffset, patch.size(), patch);
    return patched;
}

// Only the record's bytes go back, never the rest of the copy: rewriting it could undo a change
// another program made meanwhile, the lock being advisory.
MethodFault MethodFile::Patch(double coefficient) {
    if (fault_ != MethodFault::None) return fault_;
    std::size_t p = 0;
    if (const MethodFault fault = FindRecord(p); fault != MethodFault::None) return fault;
    const std::string patch = PatchBytes(bytes_, p, coefficient);
    const int fd = file_->Descriptor();
    // bytes_ changes only after the write and fdatasync both succeed; after an IoError Bytes()
    // still holds the file as read while the file itself may differ.
    if (!WriteAllAt(fd, patch, static_cast<off_t>(p + kCoefficientOffset)) || ::fdatasync(fd) != 0)
        return MethodFault::IoError;
    bytes_.replace(p + kCoefficientOffset, patch.size(), patch);
    return MethodFault::None;
}

MethodFault MethodFile::Replace(const std::string& bytes) {
    if (fault_ != MethodFault::None) return fault_;
    const std::string folder = ParentFolder(path_);
    // The temporary sits in the method's own folder, so the rename below stays within one file
    // system.
    const std::string name = path_.substr(folder.size() + 1);
    const std::string temporary = folder + "/." + name + "~";
    struct stat st;
    // The method's permission bits are read before the temporary exists and given to the temporary
    // before it is renamed.
    if (::fstat(file_->Descriptor(), &st) != 0) return MethodFault::IoError;
    // O_NOFOLLOW refuses a symbolic link in the temporary's place, O_TRUNC empties a temporary
    // left by an earlier run, and 0600 keeps it private until fchmod.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return FaultOfOpenError(errno) == MethodFault::NotWritable ? MethodFault::NotWritable : MethodFault::IoError;
    const std::string_view all(bytes);
    bool written = WriteAll(fd, all.substr(0, all.size() / 2));
    PassWriteStep("method-partial");
    written = written && WriteAll(fd, all.substr(all.size() / 2)) && ::fchmod(fd, st.st_mode & 07777) == 0 &&
              ::fsync(fd) == 0;
    ::close(fd);
    // On any failure the temporary is removed and the method, never renamed over, stays as it was.
    if (!written || ::rename(temporary.c_str(), path_.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return MethodFault::IoError;
    }
    bytes_ = bytes;
    // The method holds the new bytes from here on; syncing its folder only makes the new name
    // outlive a crash of the machine, so a failure there does not make the write a failure.
    SyncFolder(folder);
    return MethodFault::None;
}

StoredCoefficient ReadStoredCoefficient(std::string_view title) {
    // The MethodFile is a temporary, so its lock is released as soon as the coefficient has been
    // read.
    return MethodFile::Open(title, MethodFile::Mode::ReadOnly).Stored();
}

}  // namespace core
