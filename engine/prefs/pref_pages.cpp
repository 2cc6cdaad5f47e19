/*
 * Recovers key and value rows from the raw bytes of a SQLite file without calling SQLite.
 * ReadPageRows tries page sizes, with one PageReader for each. The reader visits the pages in
 * number order, joins each cell's payload with its overflow pages in ReadCell, and passes the
 * result to DecodeRecord, which accepts only three-column records of the store's types. Lengths,
 * offsets and page numbers may all be damaged, so they are checked before use, and a bad cell is
 * skipped while the scan goes on.
 */
#include "engine/prefs/pref_pages.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <set>

#include "engine/prefs/pref_rows.h"

namespace engine::prefs_internal {
namespace {

// Page types of the SQLite file format that hold records.
constexpr uint8_t kInteriorIndex = 0x02;
constexpr uint8_t kLeafIndex = 0x0a;
constexpr uint8_t kLeafTable = 0x0d;
constexpr size_t kFileHeader = 100;
// The explicit length keeps the NUL that ends the 16-byte magic.
constexpr std::string_view kMagic("SQLite format 3\0", 16);

// Reads a big-endian number of at most 4 bytes. It checks no bounds, so callers first make sure
// the bytes exist.
uint32_t Be(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// A SQLite varint at [p, end); false when it runs past the end.
bool Varint(const uint8_t*& p, const uint8_t* end, uint64_t* out) {
  uint64_t v = 0;
  for (int i = 0; i < 9; ++i) {
    if (p >= end) return false;
    uint8_t b = *p++;
    // The ninth byte gives all 8 bits, since eight groups of 7 bits make 56 and 56 + 8 = 64.
    // Shorter varints end at a byte with a clear top bit: 0x81 0x00 is 128.
    if (i == 8) {
      *out = (v << 8) | b;
      return true;
    }
    v = (v << 7) | (b & 0x7f);
    if (!(b & 0x80)) {
      *out = v;
      return true;
    }
  }
  return false;
}

// Bytes of a column's content for its serial type; nullopt for the reserved types.
std::optional<uint64_t> ContentSize(uint64_t serial) {
  // Indexed by serial type. Types 8 and 9 stand for the constants 0 and 1, and type 0 for NULL, so
  // none of them takes any bytes.
  static constexpr uint8_t kSizes[] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0};
  if (serial < 10) return kSizes[serial];
  if (serial < 12) return std::nullopt;
  // From 12 up, even types are blobs and odd ones text: 13 is empty text and 17 is text of 2
  // bytes.
  return (serial - 12) / 2;
}

bool IsBtreePage(uint8_t type) {
  return type == 0x02 || type == 0x05 || type == 0x0a || type == 0x0d;
}

bool IsInteger(uint64_t serial) {
  return (serial >= 1 && serial <= 6) || serial == 8 || serial == 9;
}

// `serial` must have passed IsInteger, and its content must lie within the record.
int64_t IntegerOf(uint64_t serial, const uint8_t* p) {
  if (serial == 8) return 0;
  if (serial == 9) return 1;
  const int bytes = static_cast<int>(*ContentSize(serial));
  uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  const int shift = 64 - 8 * bytes;  // sign-extend from the stored width
  // For the single byte 0xFF the shift is 56: moving it to the top and back down copies the sign
  // bit and gives -1.
  return static_cast<int64_t>(v << shift) >> shift;
}

// Decodes a (key, type, value) record as this store writes it.
std::optional<PageRow> DecodeRecord(const std::string& record) {
  const auto* p = reinterpret_cast<const uint8_t*>(record.data());
  const uint8_t* end = p + record.size();
  uint64_t header_size;
  const uint8_t* start = p;
  // The header size counts its own varint, hence the end is measured from `start` and not from the
  // advanced `p`.
  if (!Varint(p, end, &header_size) || header_size > record.size()) return std::nullopt;
  const uint8_t* header_end = start + header_size;
  uint64_t serial[3];
  // Testing `p` first also rejects a header size too small to cover its own varint. Reserved types
  // stop here, so the later uses of ContentSize have a value.
  for (uint64_t& s : serial)
    if (p >= header_end || !Varint(p, header_end, &s) || !ContentSize(s)) return std::nullopt;
  if (p != header_end) return std::nullopt;  // not exactly three columns
  const uint8_t* body = header_end;
  const uint8_t* column[3];
  for (int i = 0; i < 3; ++i) {
    column[i] = body;
    uint64_t size = *ContentSize(serial[i]);
    // Comparing with the bytes left, before `body` moves, keeps a huge size from carrying the
    // pointer out of the record.
    if (size > static_cast<uint64_t>(end - body)) return std::nullopt;
    body += size;
  }
  // The key must be text, though it may be empty (type 13), and the type code must be an integer.
  if (serial[0] < 13 || serial[0] % 2 == 0 || !IsInteger(serial[1])) return std::nullopt;
  PageRow row;
  row.key.assign(reinterpret_cast<const char*>(column[0]), *ContentSize(serial[0]));
  const uint64_t value = serial[2];
  switch (IntegerOf(serial[1], column[1])) {
    case kDiskInt: {
      if (!IsInteger(value)) return std::nullopt;
      int64_t v = IntegerOf(value, column[2]);
      if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        return std::nullopt;
      row.value = static_cast<int32_t>(v);
      return row;
    }
    case kDiskFloat:
      if (value == 0) {
        row.value = std::numeric_limits<float>::quiet_NaN();  // how SQLite stores NaN
      } else if (value == 7) {
        row.value = static_cast<float>(std::bit_cast<double>(
            (static_cast<uint64_t>(Be(column[2], 4)) << 32) | Be(column[2] + 4, 4)));
      } else if (IsInteger(value)) {
        // Integers are converted too, matching what DecodeValue in pref_rows.cpp accepts.
        row.value = static_cast<float>(IntegerOf(value, column[2]));
      } else {
        return std::nullopt;
      }
      return row;
    case kDiskString:
      if (value < 13 || value % 2 == 0) return std::nullopt;
      row.value = std::string(reinterpret_cast<const char*>(column[2]), *ContentSize(value));
      return row;
    default:
      return std::nullopt;
  }
}

// Reads one file image at one assumed page size. It holds only a view, so the bytes must outlive
// it. Page numbers start at 1, and the page count rounds up so that a cut-off last page is still
// read: 10000 bytes at 4096 make 3 pages.
class PageReader {
 public:
  PageReader(std::string_view file, size_t page_size, size_t reserved)
      : file_(file),
        page_size_(page_size),
        usable_(page_size - reserved),
        pages_((file.size() + page_size - 1) / page_size) {}

  std::vector<PageRow> Rows(const std::set<uint32_t>& skip) const {
    std::vector<PageRow> rows;
    for (uint32_t page = 1; page <= pages_; ++page)
      if (!skip.count(page)) ReadPage(page, &rows);
    return rows;
  }

  // The pages on the free list named by the file header (their old cells are stale). A list
  // that does not hold together (a damaged header) is ignored rather than trusted.
  std::set<uint32_t> FreePages() const {
    std::set<uint32_t> free;
    if (file_.size() < kFileHeader) return free;
    const uint32_t count = Be(Bytes(36), 4);
    uint32_t trunk = Be(Bytes(32), 4);
    // A trunk number of 0 ends the chain, and a failed insert stops a chain that loops back.
    while (trunk >= 1 && trunk <= pages_ && free.insert(trunk).second) {
      std::string_view page = Page(trunk);
      if (page.size() < 8) return {};
      const auto* p = reinterpret_cast<const uint8_t*>(page.data());
      if (IsBtreePage(p[0])) return {};  // a live page, not a trunk of the list
      const uint32_t leaves = Be(p + 4, 4);
      // A trunk page holds the next trunk's number, a leaf count, then the leaf page numbers. The
      // size test bounds a damaged count.
      for (uint32_t i = 0; i < leaves && 8 + 4 * (i + 1) <= page.size(); ++i)
        free.insert(Be(p + 8 + 4 * i, 4));
      trunk = Be(p, 4);
    }
    // The header's count covers trunks and leaves alike, so one trunk with 3 leaves needs a count
    // of 4. An empty result means that no page is skipped.
    if (free.size() != count) return {};
    return free;
  }

 private:
  const uint8_t* Bytes(size_t offset) const {
    return reinterpret_cast<const uint8_t*>(file_.data()) + offset;
  }
  // `page` must be at least 1. The view is empty past the end of the file and short for a
  // truncated last page, so callers check its size.
  std::string_view Page(uint32_t page) const {
    const size_t base = static_cast<size_t>(page - 1) * page_size_;
    if (base >= file_.size()) return {};
    return file_.substr(base, std::min(usable_, file_.size() - base));
  }

  void ReadPage(uint32_t number, std::vector<PageRow>* rows) const {
    std::string_view page = Page(number);
    // On page 1 the b-tree header follows the file header, yet cell offsets still count from the
    // start of the page.
    const size_t header = number == 1 ? kFileHeader : 0;
    if (page.size() < header + 12) return;
    const auto* p = reinterpret_cast<const uint8_t*>(page.data());
    const uint8_t type = p[header];
    // A WITHOUT ROWID table is stored as an index b-tree, whose interior cells carry rows that no
    // leaf repeats. Interior table pages hold no records and are passed over.
    if (type != kLeafIndex && type != kLeafTable && type != kInteriorIndex) return;
    const size_t pointers = header + (type == kInteriorIndex ? 12 : 8);
    const uint32_t cells = Be(p + header + 3, 2);
    for (uint32_t i = 0; i < cells && pointers + 2 * (i + 1) <= page.size(); ++i) {
      const size_t cell = Be(p + pointers + 2 * i, 2);
      // An offset that points into the page header or past the page is damaged; the other cells
      // may still be good.
      if (cell < pointers || cell >= page.size()) continue;
      std::string record;
      if (!ReadCell(type, p + cell, p + page.size(), &record)) continue;
      if (std::optional<PageRow> row = DecodeRecord(record)) rows->push_back(std::move(*row));
    }
  }

  // The payload of one cell, with its overflow pages; false when any part is out of bounds.
  bool ReadCell(uint8_t type, const uint8_t* p, const uint8_t* end, std::string* out) const {
    if (type == kInteriorIndex) p += 4;  // the left child's page number
    uint64_t payload;
    if (!Varint(p, end, &payload)) return false;
    if (type == kLeafTable) {
      uint64_t rowid;
      if (!Varint(p, end, &rowid)) return false;
    }
    const int64_t u = static_cast<int64_t>(usable_);
    const int64_t max_local = type == kLeafTable ? u - 35 : (u - 12) * 64 / 255 - 23;
    const int64_t min_local = (u - 12) * 32 / 255 - 23;
    // No payload can exceed the file, and this bound also keeps the signed arithmetic below in
    // range.
    if (payload > file_.size()) return false;
    int64_t local = static_cast<int64_t>(payload);
    if (local > max_local) {
      // SQLite's rule for how much of a long payload stays in the cell. With 4096 usable bytes an
      // index cell has limits 1002 and 489: a payload of 5000 gives 489 + 4511 % 4092 = 908,
      // leaving 4092 bytes, exactly one overflow page. A payload of 2000 gives 2000, above the
      // limit, so 489 stay.
      const int64_t k = min_local + (local - min_local) % (u - 4);
      local = k <= max_local ? k : min_local;
    }
    if (local > end - p) return false;
    out->assign(reinterpret_cast<const char*>(p), static_cast<size_t>(local));
    if (static_cast<uint64_t>(local) == payload) return true;
    if (end - p - local < 4) return false;
    uint32_t next = Be(p + local, 4);
    std::set<uint32_t> seen;
    while (out->size() < payload) {
      // A page number seen before means the chain loops, and the cell is given up.
      if (next < 1 || next > pages_ || !seen.insert(next).second) return false;
      std::string_view page = Page(next);
      if (page.size() < 4) return false;
      // The first 4 bytes of an overflow page name the next one; the rest is payload, cut to what
      // is still owed.
      const size_t take = std::min<size_t>(page.size() - 4, payload - out->size());
      out->append(page.substr(4, take));
      next = Be(reinterpret_cast<const uint8_t*>(page.data()), 4);
    }
    return true;
  }

  std::string_view file_;
  size_t page_size_;
  size_t usable_;
  uint32_t pages_;
};

}  // namespace

std::vector<PageRow> ReadPageRows(std::string_view file) {
  std::vector<PageRow> best;
  // Stays 0 when the header is unusable, so the loop below tries every size.
  size_t header_page_size = 0;
  if (file.size() >= kFileHeader && file.substr(0, kMagic.size()) == kMagic) {
    const uint8_t* header = reinterpret_cast<const uint8_t*>(file.data());
    size_t page_size = Be(header + 16, 2);
    // The 2-byte field cannot hold 65536, which the format writes as 1.
    if (page_size == 1) page_size = 65536;
    const size_t reserved = header[20];
    if (std::has_single_bit(page_size) && page_size >= 512 && reserved < page_size / 2) {
      PageReader reader(file, page_size, reserved);
      best = reader.Rows(reader.FreePages());
      header_page_size = page_size;
    }
  }
  // The header's page size may itself be damaged: any other size that reads more rows wins.
  for (size_t page_size = 512; page_size <= 65536; page_size *= 2) {
    if (page_size == header_page_size) continue;
    // These tries assume no reserved bytes and skip no free pages, as both would have to come from
    // the header.
    std::vector<PageRow> rows = PageReader(file, page_size, 0).Rows({});
    // Strictly more rows are needed to win, so a tie keeps the header's own page size, or else the
    // smaller one.
    if (rows.size() > best.size()) best = std::move(rows);
  }
  return best;
}

}  // namespace engine::prefs_internal
