/*
 * Reads a package ZIP held in memory or in a mapping: libzip opens and checks it and supplies
 * names, stats and a fallback reader, while a second reading of the directory (ReadZipDirectory)
 * lets stored and deflated entries be decrypted and inflated straight from the bytes. Open builds
 * a case-insensitive name index and keeps its own directory only when it lists the same names in
 * the same order as libzip. Extract and ExtractRange write into a TMemoryStream and trim it back
 * on failure; OpenRange returns a TByteSource that reads lazily. For encrypted stored entries,
 * cipher states saved every kCheckpointInterval bytes and shared per entry under a lock let a
 * range start near its offset instead of at the entry's start.
 */
#include "shared/package/zip_archive.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

namespace vantrel {

namespace {
std::string ErrorText(zip_error_t* error) { return zip_error_strerror(error); }

struct ZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};
}  // namespace

TZipArchive::TZipArchive() = default;

TZipArchive::~TZipArchive() {
  if (archive_) zip_discard(archive_);
}

void TZipArchive::SetPassword(const std::string& password) {
  password_ = password;
  // The password is also applied in Open, so SetPassword may come before or after it.
  if (archive_) zip_set_default_password(archive_, password_.c_str());
}

void TZipArchive::Open(std::shared_ptr<const TMemoryStream> stream) {
  if (!stream) throw EZipError("No package stream to open");
  TByteView view;
  view.data = stream->Data();
  view.size = stream->Size();
  // Moving the shared pointer into the owner keeps the stream alive while the view points into it.
  view.owner = std::move(stream);
  Open(std::move(view));
}

void TZipArchive::Open(TByteView bytes) {
  // Reopening drops everything derived from the earlier archive, checkpoints included, since they
  // are keyed by that archive's entry indices.
  if (archive_) {
    zip_discard(archive_);
    archive_ = nullptr;
    index_.clear();
    directory_.clear();
    checkpoints_.clear();
  }
  // An empty buffer would open as an empty archive; a package is never empty.
  if (!bytes.data || bytes.size == 0) throw EZipError("The package is empty");
  // With freep 0 libzip reads the buffer in place and never frees it, so bytes_ must hold its
  // owner for as long as archive_ lives.
  bytes_ = std::move(bytes);

  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes_.data, bytes_.size, 0, &error);
  if (!source) {
    // The message is copied before zip_error_fini releases the error.
    const std::string text = ErrorText(&error);
    zip_error_fini(&error);
    throw EZipError("Cannot read the package: " + text);
  }
  // ZIP_CHECKCONS asks libzip to check the archive's consistency while opening.
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    const std::string text = ErrorText(&error);
    // A failed zip_open_from_source leaves the source with the caller, so it is freed here; on
    // success the archive owns it.
    zip_source_free(source);
    zip_error_fini(&error);
    throw EZipError("The package is not a readable ZIP archive: " + text);
  }
  zip_error_fini(&error);
  archive_ = archive;
  if (!password_.empty()) zip_set_default_password(archive_, password_.c_str());

  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // Names that collide case-insensitively keep the first index: "A.txt" at 2 and "a.TXT" at 5
    // both map "a.txt" to 2.
    if (name) index_.emplace(AsciiLower(name), static_cast<zip_uint64_t>(i));  // first one wins
  }
  // Our own reading of the same directory, used only where it agrees with libzip's.
  directory_ = ReadZipDirectory(bytes_.data, bytes_.size);
  // Any difference in count or in a raw name leaves directory_ empty, and then every entry is read
  // through libzip.
  bool agrees = directory_.size() == static_cast<size_t>(count);
  for (zip_int64_t i = 0; agrees && i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    agrees = name && directory_[static_cast<size_t>(i)].name == name;
  }
  if (!agrees) directory_.clear();
}

long long TZipArchive::Find(const std::string& utf8Name) const {
  if (!archive_) return -1;
  const auto it = index_.find(AsciiLower(utf8Name));
  return it == index_.end() ? -1 : static_cast<long long>(it->second);
}

bool TZipArchive::Exists(const std::string& utf8Name) const { return Find(utf8Name) >= 0; }
bool TZipArchive::Exists(ustring_view name) const { return Exists(Utf16ToUtf8(name)); }
bool TZipArchive::Extract(ustring_view name, TMemoryStream& target, uint64_t limit) {
  return Extract(Utf16ToUtf8(name), target, limit);
}

struct TZipArchive::Located {
  unsigned long long index = 0;
  const TZipDirectoryEntry* entry = nullptr;
  const uint8_t* data = nullptr;  // the entry's data, encryption header included
  uint64_t dataSize = 0;
  bool encrypted = false;
};

TZipArchive::Located TZipArchive::Locate(unsigned long long index, const std::string& utf8Name) const {
  Located located;
  located.index = index;
  // The index came from libzip and directory_ was kept only with the same count, so it is in range
  // whenever directory_ is not empty.
  located.entry = &directory_.at(static_cast<size_t>(index));
  // A data offset of 0 is how ZipEntryDataOffset reports data outside the package.
  const uint64_t at = ZipEntryDataOffset(bytes_.data, bytes_.size, *located.entry);
  if (at == 0) throw EZipError("Entry \"" + utf8Name + "\" is damaged: its data lies outside the package");
  located.data = bytes_.data + at;
  // For an encrypted entry this size includes the 12-byte header; callers subtract it.
  located.dataSize = located.entry->compressedSize;
  // General-purpose flag bit 0 marks an encrypted entry.
  located.encrypted = located.entry->flags & 0x0001;
  return located;
}

TPkwareCipher TZipArchive::StartCipher(const Located& located, const std::string& utf8Name) const {
  TPkwareCipher cipher(password_);
  if (located.dataSize < TPkwareCipher::kHeaderSize) throw EZipError("Entry \"" + utf8Name + "\" is damaged");
  const TZipDirectoryEntry& e = *located.entry;
  // An empty password is refused without decrypting; on success the cipher stands just past the
  // header, ready for the first data byte.
  if (password_.empty() || !cipher.DecryptHeader(located.data, PkwareCheckByte(e.flags, e.crc, e.dosTime))) {
    throw EZipError("Cannot read entry \"" + utf8Name + "\": Wrong password provided");
  }
  return cipher;
}

namespace {
// Output grows by at most 1 MiB per step when extracting.
constexpr size_t kBlock = 1u << 20;

std::string Damaged(const std::string& name, const char* what) { return "Entry \"" + name + "\" " + what; }

// Decrypts (or copies) stored data block by block from `position` to `end`,
// saving the cipher's state at every checkpoint it passes (into `states`,
// shared: under its lock); `out` receives the bytes, or nothing when null
// (the cipher is only moved forward).
//
// With `view`, the bytes are copied out of it (TByteView::CopyOut, which
// does not touch a mapping's pages) and decrypted in place; without one
// they are read through the pointer.
template <typename Checkpoints>
void DecryptForward(TPkwareCipher* cipher, Checkpoints* states, const uint8_t* data, uint64_t position, uint64_t end,
                    uint8_t* out, uint32_t* crc, const TByteView* view = nullptr) {
  std::vector<uint8_t> scratch;
  while (position < end) {
    if (cipher && position % TZipArchive::kCheckpointInterval == 0) {
      std::lock_guard<std::mutex> guard(states->lock);
      if (states->states.size() == position / TZipArchive::kCheckpointInterval)
        states->states.push_back(cipher->State());
    }
    // Each pass ends at the next boundary so the next one can save its state; from position I + 10
    // the pass runs to 2I.
    const uint64_t boundary = (position / TZipArchive::kCheckpointInterval + 1) * TZipArchive::kCheckpointInterval;
    const size_t n = static_cast<size_t>(std::min(end, boundary) - position);
    uint8_t* target = out;
    // With no output the bytes go to a scratch buffer only to move the cipher forward.
    if (!target) {
      scratch.resize(n);
      target = scratch.data();
    }
    if (view) {
      // The view offset of a byte is its data pointer's distance from the view's start plus
      // `position`.
      view->CopyOut(static_cast<uint64_t>(data - view->data) + position, target, n);
      if (cipher) cipher->Decrypt(target, target, n);
    } else if (cipher) {
      cipher->Decrypt(data + position, target, n);
    } else {
      std::memcpy(target, data + position, n);
    }
    if (crc) *crc = static_cast<uint32_t>(crc32(*crc, target, static_cast<uInt>(n)));
    if (out) out += n;
    position += n;
  }
}

// Moves a fresh cipher to the last saved state at or before `offset` and
// returns the position it stands at; states are saved on the way on, so the
// next range nearby starts close to where it is needed.
template <typename Checkpoints>
uint64_t SeekCipher(TPkwareCipher& cipher, Checkpoints& saved, uint64_t offset) {
  std::lock_guard<std::mutex> guard(saved.lock);
  // With no saved state the cipher keeps its post-header state, which is position 0 of the entry's
  // data.
  if (saved.states.empty()) return 0;
  const size_t k =
      static_cast<size_t>(std::min<uint64_t>(offset / TZipArchive::kCheckpointInterval, saved.states.size() - 1));
  cipher.SetState(saved.states[k]);
  return k * TZipArchive::kCheckpointInterval;
}

// Inflates deflated data as it is asked for, decrypting its input on the way.
class TInflater {
 public:
  // With `view`, the input is copied out of it (see DecryptForward).
  TInflater(const uint8_t* data, uint64_t dataSize, std::optional<TPkwareCipher> cipher, std::string name,
            const TByteView* view = nullptr)
      : data_(data),
        dataSize_(dataSize),
        cipher_(std::move(cipher)),
        name_(std::move(name)),
        view_(view),
        input_(256u << 10) {
    // Negative window bits select raw deflate, with no zlib header or trailer, as ZIP entries hold
    // it.
    if (inflateInit2(&z_, -MAX_WBITS) != Z_OK) throw EZipError("Cannot start decompression");
  }
  ~TInflater() { inflateEnd(&z_); }
  TInflater(const TInflater&) = delete;
  TInflater& operator=(const TInflater&) = delete;

  // Up to `room` bytes of the entry's next output; 0 once it has ended.
  size_t Inflate(uint8_t* out, size_t room) {
    size_t got = 0;
    // inflate may take input and give no output, so the loop runs until it yields bytes or the
    // stream ends.
    while (got == 0 && !ended_) {
      if (z_.avail_in == 0) {
        if (consumed_ == dataSize_) throw EZipError(Damaged(name_, "is damaged: its data ends early"));
        // Input is decrypted in order, up to 256 KiB at a time, so the cipher stays aligned with
        // consumed_.
        const size_t n = static_cast<size_t>(std::min<uint64_t>(input_.size(), dataSize_ - consumed_));
        if (view_) {
          view_->CopyOut(static_cast<uint64_t>(data_ - view_->data) + consumed_, input_.data(), n);
          if (cipher_) cipher_->Decrypt(input_.data(), input_.data(), n);
        } else if (cipher_) {
          cipher_->Decrypt(data_ + consumed_, input_.data(), n);
        } else {
          std::memcpy(input_.data(), data_ + consumed_, n);
        }
        consumed_ += n;
        z_.next_in = input_.data();
        z_.avail_in = static_cast<uInt>(n);
      }
      z_.next_out = out;
      z_.avail_out = static_cast<uInt>(room);
      const int result = inflate(&z_, Z_NO_FLUSH);
      got = room - z_.avail_out;
      if (result == Z_STREAM_END)
        ended_ = true;
      else if (result != Z_OK && !(result == Z_BUF_ERROR && z_.avail_in == 0)) {
        throw EZipError(Damaged(name_, "is damaged: its data does not inflate"));
      }
    }
    return got;
  }

 private:
  z_stream z_{};
  const uint8_t* data_;
  uint64_t dataSize_;
  std::optional<TPkwareCipher> cipher_;
  std::string name_;
  const TByteView* view_;
  std::vector<uint8_t> input_;
  uint64_t consumed_ = 0;
  bool ended_ = false;
};

// A range of a stored entry, decrypted as it is read.
template <typename Checkpoints>
class TStoredRangeSource final : public TByteSource {
 public:
  TStoredRangeSource(TByteView bytes, const uint8_t* data, std::optional<TPkwareCipher> cipher,
                     std::shared_ptr<Checkpoints> checkpoints, uint64_t offset, uint64_t end, bool whole,
                     uint32_t expectedCrc, std::string name)
      : bytes_(std::move(bytes)),
        data_(data),
        cipher_(std::move(cipher)),
        checkpoints_(std::move(checkpoints)),
        position_(offset),
        start_(offset),
        end_(end),
        whole_(whole),
        expectedCrc_(expectedCrc),
        name_(std::move(name)) {}
  uint64_t Size() const override { return end_ - start_; }
  size_t Read(uint8_t* buffer, size_t size) override {
    // At the range's end n is 0 and the read returns 0.
    const size_t n = static_cast<size_t>(std::min<uint64_t>(size, end_ - position_));
    DecryptForward(cipher_ ? &*cipher_ : nullptr, checkpoints_.get(), data_, position_, position_ + n, buffer,
                   whole_ ? &crc_ : nullptr, &bytes_);
    position_ += n;
    // The check runs once, on the read that reaches the end; later zero-length reads skip it.
    if (whole_ && n > 0 && position_ == end_ && crc_ != expectedCrc_) {
      throw EZipError(Damaged(name_, "is damaged: its CRC does not match"));
    }
    return n;
  }

 private:
  // data_ points into these bytes, and the copy also serves as the view DecryptForward reads
  // through.
  TByteView bytes_;  // keeps the package alive
  const uint8_t* data_;
  std::optional<TPkwareCipher> cipher_;
  std::shared_ptr<Checkpoints> checkpoints_;
  uint64_t position_, start_, end_;
  bool whole_;
  uint32_t expectedCrc_;
  uint32_t crc_ = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
  std::string name_;
};

// A range of a deflated entry: inflated from its start as it is read, the
// bytes before the range skipped.
class TDeflatedRangeSource final : public TByteSource {
 public:
  TDeflatedRangeSource(TByteView bytes, const uint8_t* data, uint64_t dataSize, std::optional<TPkwareCipher> cipher,
                       uint64_t offset, uint64_t length, uint64_t declaredSize, uint32_t expectedCrc, std::string name)
      : bytes_(std::move(bytes)),
        inflater_(std::make_unique<TInflater>(data, dataSize, std::move(cipher), name, &bytes_)),
        skip_(offset),
        length_(length),
        left_(length),
        declaredSize_(declaredSize),
        expectedCrc_(expectedCrc),
        name_(std::move(name)) {}
  uint64_t Size() const override { return length_; }
  size_t Read(uint8_t* buffer, size_t size) override {
    std::vector<uint8_t> skipped;
    // The first Read inflates and discards the bytes before the range in 64 KiB pieces, so every
    // range of a deflated entry inflates from the entry's start.
    while (skip_ > 0) {
      skipped.resize(static_cast<size_t>(std::min<uint64_t>(skip_, 1u << 16)));
      const size_t got = Next(skipped.data(), skipped.size());
      if (got == 0) throw EZipError(Damaged(name_, "is shorter than its declared size"));
      skip_ -= got;
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(size, left_));
    size_t done = 0;
    while (done < want) {
      const size_t got = Next(buffer + done, want - done);
      if (got == 0) throw EZipError(Damaged(name_, "is shorter than its declared size"));
      done += got;
    }
    left_ -= done;
    return done;
  }

 private:
  // The entry's next bytes, counted and checked against its size and CRC.
  size_t Next(uint8_t* out, size_t room) {
    const size_t got = inflater_->Inflate(out, room);
    crc_ = static_cast<uint32_t>(crc32(crc_, out, static_cast<uInt>(got)));
    produced_ += got;
    if (produced_ > declaredSize_) throw EZipError(Damaged(name_, "is larger than its declared size"));
    // The CRC is checked only once the whole entry has been inflated; a range ending earlier is
    // never checked against it.
    if (produced_ == declaredSize_ && crc_ != expectedCrc_) {
      throw EZipError(Damaged(name_, "is damaged: its CRC does not match"));
    }
    return got;
  }

  TByteView bytes_;
  std::unique_ptr<TInflater> inflater_;
  uint64_t skip_, length_, left_, declaredSize_;
  uint64_t produced_ = 0;
  uint32_t expectedCrc_;
  uint32_t crc_ = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
  std::string name_;
};
}  // namespace

void TZipArchive::ExtractDirect(const Located& located, const std::string& utf8Name, TMemoryStream& target) {
  const TZipDirectoryEntry& e = *located.entry;
  std::optional<TPkwareCipher> cipher;
  if (located.encrypted) cipher = StartCipher(located, utf8Name);
  // The encryption header is skipped; the cipher has already consumed it.
  const uint8_t* data = located.data + (located.encrypted ? TPkwareCipher::kHeaderSize : 0);
  const uint64_t dataSize = located.dataSize - (located.encrypted ? TPkwareCipher::kHeaderSize : 0);
  uint32_t crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));

  if (e.method == 0) {
    // For a stored entry the data size must equal the declared size exactly.
    if (dataSize > e.size) throw EZipError(Damaged(utf8Name, "is larger than its declared size"));
    if (dataSize < e.size) throw EZipError(Damaged(utf8Name, "is shorter than its declared size"));
    uint8_t* out = target.Extend(static_cast<size_t>(e.size));
    // Decrypting the whole entry also saves its checkpoints for later ranges.
    DecryptForward(cipher ? &*cipher : nullptr, CheckpointsOf(located.index).get(), data, 0, e.size, out, &crc);
  } else {
    TInflater inflater(data, dataSize, std::move(cipher), utf8Name);
    uint64_t produced = 0;
    for (;;) {
      // Never past the declared size: one byte more is enough to see that.
      const size_t room = static_cast<size_t>(std::min<uint64_t>(kBlock, e.size - produced + 1));
      uint8_t* out = target.Extend(room);
      const size_t got = inflater.Inflate(out, room);
      // Reserved room that inflate left unused is handed back so the target holds only real
      // output.
      target.GiveBack(room - got);
      crc = static_cast<uint32_t>(crc32(crc, out, static_cast<uInt>(got)));
      produced += got;
      if (produced > e.size) throw EZipError(Damaged(utf8Name, "is larger than its declared size"));
      // Inflate returns 0 only after the stream has ended.
      if (got == 0) break;
    }
    if (produced != e.size) throw EZipError(Damaged(utf8Name, "is shorter than its declared size"));
  }
  if (crc != e.crc) throw EZipError(Damaged(utf8Name, "is damaged: its CRC does not match"));
}

void TZipArchive::ExtractWithLibzip(unsigned long long index, const std::string& utf8Name, uint64_t declaredSize,
                                    TMemoryStream& target) {
  // The closer runs on every exit, including the throws below.
  std::unique_ptr<zip_file_t, ZipFileCloser> file(zip_fopen_index(archive_, index, 0));
  if (!file) throw EZipError("Cannot open entry \"" + utf8Name + "\": " + zip_strerror(archive_));
  uint64_t total = 0;
  for (;;) {
    // One byte more than declared is enough to see an overlong entry.
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kBlock, declaredSize - total + 1));
    uint8_t* room = target.Extend(want);
    const zip_int64_t got = zip_fread(file.get(), room, want);
    if (got < 0) throw EZipError("Cannot read entry \"" + utf8Name + "\": " + zip_file_strerror(file.get()));
    target.GiveBack(want - static_cast<size_t>(got));
    total += static_cast<uint64_t>(got);
    if (total > declaredSize) throw EZipError(Damaged(utf8Name, "is larger than its declared size"));
    if (got == 0) break;
  }
}

bool TZipArchive::Extract(const std::string& utf8Name, TMemoryStream& target, uint64_t limit) {
  const long long found = Find(utf8Name);
  if (found < 0) return false;
  const auto index = static_cast<zip_uint64_t>(found);

  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive_, index, 0, &stat) != 0) {
    throw EZipError("Cannot read entry \"" + utf8Name + "\": " + zip_strerror(archive_));
  }
  if (!(stat.valid & ZIP_STAT_SIZE)) throw EZipError("Entry \"" + utf8Name + "\" has no size");
  // The limit is checked against the declared size before any byte is written; the readers then
  // refuse output past that size.
  if (stat.size > limit) {
    throw EZipError("Entry \"" + utf8Name + "\" is larger than " + std::to_string(limit) + " bytes");
  }
  // Packages use the traditional method only. Asking libzip to open an entry
  // marked for another (strong encryption, AES) fails there anyway, and leaks.
  if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE &&
      stat.encryption_method != ZIP_EM_TRAD_PKWARE) {
    throw EZipError("Entry \"" + utf8Name + "\" uses an encryption the package cannot have");
  }

  // Straight into the target; a failure half-way puts the target back.
  const size_t start = target.Position();
  const size_t oldSize = target.Size();
  try {
    // Only stored (0) and deflated (8) entries are read directly, and only when the module's own
    // directory was kept.
    const bool direct = !directory_.empty() && (directory_[index].method == 0 || directory_[index].method == 8);
    if (direct) {
      ExtractDirect(Locate(index, utf8Name), utf8Name, target);
    } else {
      ExtractWithLibzip(index, utf8Name, stat.size, target);
    }
  } catch (...) {
    // Trimming to the larger of the old size and the start removes whatever was appended; the
    // position goes back to where it was.
    target.Truncate(std::max(oldSize, start));
    target.SetPosition(start);
    throw;
  }
  return true;
}

std::optional<uint64_t> TZipArchive::EntrySize(const std::string& utf8Name) const {
  const long long found = Find(utf8Name);
  if (found < 0) return std::nullopt;
  zip_stat_t stat;
  zip_stat_init(&stat);
  // A failed stat or a missing size reads like an absent name.
  if (zip_stat_index(archive_, static_cast<zip_uint64_t>(found), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
    return std::nullopt;
  }
  return stat.size;
}

bool TZipArchive::ExtractRange(const std::string& utf8Name, uint64_t offset, uint64_t length, TMemoryStream& target,
                               uint64_t limit) {
  const long long found = Find(utf8Name);
  if (found < 0) return false;
  const auto index = static_cast<unsigned long long>(found);
  // Only stored entries are sliced in place; for others the whole entry is extracted, within
  // `limit`, and the slice copied: offset 10 and length 100 on a 50-byte entry give bytes 10 to
  // 49.
  const bool stored = !directory_.empty() && directory_[index].method == 0;
  if (!stored) {
    TMemoryStream whole;
    Extract(utf8Name, whole, limit);
    if (offset < whole.Size()) {
      target.Write(whole.Data() + offset, static_cast<size_t>(std::min<uint64_t>(length, whole.Size() - offset)));
    }
    return true;
  }
  const Located located = Locate(index, utf8Name);
  const uint64_t size = located.entry->size;
  const uint64_t dataSize = located.dataSize - (located.encrypted ? TPkwareCipher::kHeaderSize : 0);
  // Data offsets are trusted only when stored size and data size agree.
  if (dataSize != size) throw EZipError(Damaged(utf8Name, "is damaged: its sizes disagree"));
  if (offset >= size) return true;
  // The end is clipped to the entry: offset 90 and length 20 on 100 bytes give end 100.
  const uint64_t end = offset + std::min(length, size - offset);
  const uint8_t* data = located.data + (located.encrypted ? TPkwareCipher::kHeaderSize : 0);
  const size_t start = target.Position(), oldSize = target.Size();
  try {
    uint8_t* out = target.Extend(static_cast<size_t>(end - offset));
    // Unencrypted stored data needs no cipher or checkpoints, only a copy.
    if (!located.encrypted) {
      std::memcpy(out, data + offset, static_cast<size_t>(end - offset));
      return true;
    }
    TPkwareCipher cipher = StartCipher(located, utf8Name);
    const auto states = CheckpointsOf(index);
    // The first call moves the cipher from the nearest checkpoint to `offset`, discarding its
    // output and saving states; the second decrypts the range itself. No CRC is checked for a
    // range.
    DecryptForward(&cipher, states.get(), data, SeekCipher(cipher, *states, offset), offset, nullptr, nullptr, &bytes_);
    DecryptForward(&cipher, states.get(), data, offset, end, out, nullptr);
  } catch (...) {
    target.Truncate(std::max(oldSize, start));
    target.SetPosition(start);
    throw;
  }
  return true;
}

std::shared_ptr<TZipArchive::TCheckpoints> TZipArchive::CheckpointsOf(unsigned long long index) {
  // Checkpoints are kept per entry index and shared, so sources opened earlier keep theirs.
  auto& slot = checkpoints_[index];
  if (!slot) slot = std::make_shared<TCheckpoints>();
  return slot;
}

std::unique_ptr<TByteSource> TZipArchive::OpenRange(const std::string& utf8Name, uint64_t offset, uint64_t length) {
  const long long found = Find(utf8Name);
  if (found < 0) return nullptr;
  const auto index = static_cast<unsigned long long>(found);
  const bool direct = !directory_.empty() && (directory_[index].method == 0 || directory_[index].method == 8);
  // Entries not read directly are read whole here and the range handed out from memory.
  if (!direct) {
    // Read by libzip, here and now: only small or unusual entries take this way.
    TMemoryStream range;
    ExtractRange(utf8Name, offset, length, range);
    return std::make_unique<TMemoryByteSource>(std::string(reinterpret_cast<const char*>(range.Data()), range.Size()));
  }
  const Located located = Locate(index, utf8Name);
  const TZipDirectoryEntry& e = *located.entry;
  // The start is clamped to the entry's size, so an offset past its end gives an empty source:
  // size 100 and offset 150 give start and end 100.
  const uint64_t start = std::min(offset, e.size);
  const uint64_t end = start + std::min(length, e.size - start);
  const uint8_t* data = located.data + (located.encrypted ? TPkwareCipher::kHeaderSize : 0);
  const uint64_t dataSize = located.dataSize - (located.encrypted ? TPkwareCipher::kHeaderSize : 0);
  std::optional<TPkwareCipher> cipher;
  if (located.encrypted) cipher = StartCipher(located, utf8Name);
  // A deflated source takes the cipher at its post-header state and inflates from the entry's
  // start; checkpoints are not used.
  if (e.method == 8) {
    return std::make_unique<TDeflatedRangeSource>(bytes_, data, dataSize, std::move(cipher), start, end - start, e.size,
                                                  e.crc, utf8Name);
  }
  if (dataSize != e.size) throw EZipError(Damaged(utf8Name, "is damaged: its sizes disagree"));
  auto states = CheckpointsOf(index);
  // Moving the cipher to the start reads what lies before it once: from the
  // file, not through the mapping.
  if (cipher) {
    DecryptForward(&*cipher, states.get(), data, SeekCipher(*cipher, *states, start), start, nullptr, nullptr, &bytes_);
  }
  return std::make_unique<TStoredRangeSource<TCheckpoints>>(bytes_, data, std::move(cipher), std::move(states), start,
                                                            end, start == 0 && end == e.size, e.crc, utf8Name);
}

std::vector<std::string> TZipArchive::EntryNames() const {
  std::vector<std::string> names;
  if (!archive_) return names;
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    // A missing name becomes an empty string, so the list keeps one item per index.
    names.emplace_back(name ? name : "");
  }
  return names;
}

std::vector<TZipEntryInfo> TZipArchive::EntryInfos() const {
  std::vector<TZipEntryInfo> infos;
  if (!archive_) return infos;
  const zip_int64_t count = zip_get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_stat_t stat;
    zip_stat_init(&stat);
    // An entry whose stat fails is left out, so positions in the result may differ from entry
    // indices.
    if (zip_stat_index(archive_, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW, &stat) != 0) continue;
    TZipEntryInfo info;
    // Any field libzip did not report reads as empty or 0.
    info.name = (stat.valid & ZIP_STAT_NAME) && stat.name ? stat.name : "";
    info.deflated = (stat.valid & ZIP_STAT_COMP_METHOD) && stat.comp_method == ZIP_CM_DEFLATE;
    info.encrypted = (stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE;
    info.compressedSize = (stat.valid & ZIP_STAT_COMP_SIZE) ? stat.comp_size : 0;
    info.size = (stat.valid & ZIP_STAT_SIZE) ? stat.size : 0;
    info.crc = (stat.valid & ZIP_STAT_CRC) ? stat.crc : 0;
    infos.push_back(std::move(info));
  }
  return infos;
}

}  // namespace vantrel
