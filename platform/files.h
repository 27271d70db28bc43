// Whole-file reading and writing of the layer. A file is written beside its target, flushed and
// renamed over it, so that a crash or a full disk never leaves half a file behind; every writer
// of the program goes through here, so one rule decides where a write may land.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tk {

// The bytes of a file as they are made, collected in a buffer that is handed on to the file
// whenever it holds a piece's worth: a file of hundreds of megabytes is never whole in memory.
// Without a sink the bytes stay in the buffer (Bytes), for a caller that wants them whole.
class ByteWriter {
  public:
    using Sink = std::function<bool(std::string_view)>;
    static constexpr size_t kPieceBytes = 1 << 20;

    explicit ByteWriter(Sink sink = {}) : sink_(std::move(sink)) {}
    // A piece's worth or more goes on at once, without a copy in the buffer.
    void Append(std::string_view bytes) {
        if (sink_ && bytes.size() >= kPieceBytes) {
            if (!buffer_.empty()) Hand();
            if (!failed_ && !sink_(bytes)) failed_ = true;
            return;
        }
        buffer_.append(bytes);
        Spill();
    }
    // The buffer itself, for a writer that puts its bytes in place; Spill afterwards.
    std::string& Buffer() { return buffer_; }
    // Hands the buffer to the sink once it holds a piece's worth.
    void Spill() {
        if (sink_ && buffer_.size() >= kPieceBytes) Hand();
    }
    // True once the sink refused bytes: what follows is dropped, and a producer may stop.
    bool Failed() const { return failed_; }
    // Hands on the rest; false when the sink refused any part.
    bool Finish() {
        if (sink_ && !buffer_.empty()) Hand();
        return !failed_;
    }
    std::string& Bytes() { return buffer_; }

  private:
    void Hand() {
        if (!failed_ && !sink_(buffer_)) failed_ = true;
        buffer_.clear();
    }
    Sink sink_;
    std::string buffer_;
    bool failed_ = false;
};

// The reason for a file the user may not write.
constexpr char kReadOnly[] = "the file is read-only";
// Why nothing may be written at path, or "" when it may: the one rule of every writer. With its
// links followed, path must name a regular file or nothing yet. A device, a pipe, a folder or a
// socket is never replaced ("it is a device", "it is a pipe", ...), nor a file the user may not
// write (kReadOnly: read-only, or without any permission), which is the user's decision.
// *target (when given) gets the path a write lands in: the end of the links, so that a linked
// file is updated rather than the link replaced.
std::string WriteRefusal(const std::string& path, std::string* target = nullptr);

// Replaces the file at path with data, through a working file of our own naming beside the
// final target (see RemoveWriteLeftovers). A path that is a symbolic link writes the file it
// points to. An existing file keeps its permission bits; a new one gets 0666 less the umask.
// Returns false with a reason in *error (when given) when nothing was written; WriteRefusal
// answers first. Working files that an earlier run left beside the target are removed.
bool WriteWholeFile(const std::string& path, std::string_view data, std::string* error = nullptr);
// The same with the bytes made while they are written: produce appends them to the writer.
bool WriteWholeFileFrom(const std::string& path, const std::function<void(ByteWriter&)>& produce,
                        std::string* error = nullptr);
// The same through a working file of a fixed name: the target's path + workingSuffix (one that
// is there already is replaced).
bool WriteWholeFileVia(const std::string& path, std::string_view data,
                       std::string_view workingSuffix, std::string* error = nullptr);

// WriteWholeFile for the file of that name in an open folder: the working file, the rename over
// the file and the removal of a working file that cannot be completed are all made through the
// folder's descriptor, so nothing lands anywhere else whatever the folder's path leads to by
// now. A link in the file's place is replaced, never followed; the file gets exactly the mode.
bool WriteWholeFileAt(int dirFd, const std::string& name, std::string_view data, unsigned mode,
                      std::string* error = nullptr);

// Removes the working files that writes cut short (by a kill or a crash) left in folder: files
// named as WriteWholeFile names them for the file fileName (for any file when fileName is
// empty), regular files owned by this user, last changed before notAfterNs (nanoseconds since
// the epoch; a running write of another process is newer). Links are never followed. Returns
// how many were removed.
int RemoveWriteLeftovers(const std::string& folder, std::string_view fileName, int64_t notAfterNs);

// Reads the whole file into data: what it holds when it is opened (a file that grows meanwhile,
// such as a live log, is read to that size, in memory of about that size; one cut short
// meanwhile gives what it still held). Returns false when it cannot be opened or read, when it
// is not a regular file (a pipe, a device, a folder), or when it holds more than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& data, std::string* error = nullptr,
                   uint64_t maxBytes = UINT64_MAX);

// The reason the readers give for a file past maxBytes.
constexpr char kTooLarge[] = "too large";
// Opens a regular file of this user for reading without following a link in its place. The
// descriptor, or -1 with the reason in *error.
int OpenOwnRegularFile(const std::string& path, std::string* error = nullptr);
// ReadWholeFile for a file that another user must not be able to put in our way: it must be a
// regular file of this user, it is opened without following a link, and its size is taken from
// the opened file before anything is read.
bool ReadOwnRegularFile(const std::string& path, std::string& data, std::string* error = nullptr,
                        uint64_t maxBytes = UINT64_MAX);

namespace testing {
// Called by the whole-file readers once the file is open and its size taken, and again after
// each piece they read: a test grows the file there. An empty hook (the default) is no call.
void SetWhileReadingHook(std::function<void()> hook);
}  // namespace testing

}  // namespace tk
