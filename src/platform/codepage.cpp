/*
 * Converts between Qt strings and code page 949 through iconv. Converter owns one iconv descriptor
 * for the length of a call. Convert feeds the input through it in 4 KB output chunks and hands
 * each unconvertible or incomplete sequence to a callback, which appends a substitute and says how
 * far to skip. Decoding, finding the first bad byte and encoding differ only in that callback. The
 * code page name is held in one static so tests can point every call at another name.
 */
#include "platform/codepage.h"

#include <iconv.h>

#include <cerrno>

namespace {

QByteArray &CodePageName() {
  static QByteArray name = "CP949";
  return name;
}

class Converter {
 public:
  Converter(const char *to, const char *from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter &) = delete;
  Converter &operator=(const Converter &) = delete;
  // iconv_open reports failure as (iconv_t)-1, not null, so only a descriptor that opened is ever
  // closed.
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

 private:
  iconv_t cd_;
};

// Length of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
int Utf8Length(unsigned char lead) {
  // For example, a lead byte of 0xE3 gives 3, so a three-byte character is skipped whole.
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Runs `cd` over `in`; on an unconvertible or incomplete sequence calls `onBad`, which
// appends its substitute to `out` and returns how many input bytes to skip.
template <typename OnBad>
QByteArray Convert(iconv_t cd, const QByteArray &in, OnBad onBad) {
  QByteArray out;
  out.reserve(in.size() * 2 + 16);
  char buffer[4096];
  char *src = const_cast<char *>(in.constData());
  size_t srcLeft = static_cast<size_t>(in.size());
  while (srcLeft > 0) {
    char *dst = buffer;
    size_t dstLeft = sizeof buffer;
    const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    // Whatever iconv converted before stopping is kept, even when it stopped on an error.
    out.append(buffer, static_cast<qsizetype>(dst - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    // E2BIG only means the 4 KB buffer filled. The loop drains it and goes on from where iconv
    // left src.
    if (errno == E2BIG) continue;
    // EILSEQ or EINVAL: substitute and step over the offending input.
    size_t skip = onBad(reinterpret_cast<unsigned char *>(src), srcLeft, out);
    // A callback that asks to skip nothing or too much is held to one byte, so the loop always
    // advances. srcLeft is at least 1 inside the loop.
    if (skip == 0 || skip > srcLeft) skip = srcLeft < 1 ? srcLeft : 1;
    src += skip;
    srcLeft -= skip;
    // Clears any shift state left by the bad sequence before conversion resumes.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  return out;
}

}  // namespace

QString FromCp949(const QByteArray &bytes) {
  Converter conv("UTF-8", CodePageName().constData());
  // Without a converter the bytes still load, one character per byte.
  if (!conv.ok()) return QString::fromLatin1(bytes);
  const QByteArray utf8 = Convert(conv.get(), bytes, [](unsigned char *, size_t, QByteArray &out) -> size_t {
    // The UTF-8 bytes of U+FFFD, appended once for each byte that was skipped.
    out.append("\xEF\xBF\xBD");
    return 1;
  });
  return QString::fromUtf8(utf8);
}

qsizetype FirstUndecodableCp949Byte(const QByteArray &bytes) {
  Converter conv("UTF-8", CodePageName().constData());
  if (!conv.ok()) return -1;
  qsizetype first = -1;
  Convert(conv.get(), bytes, [&](unsigned char *src, size_t left, QByteArray &) -> size_t {
    // src points into `bytes` itself, because Convert reads its argument by reference, so the
    // difference is the offset in the input.
    first = reinterpret_cast<const char *>(src) - bytes.constData();
    return left;  // the first is all that is asked: skip the rest
  });
  return first;
}

QByteArray ToCp949(const QString &text, bool *lossy) {
  if (lossy) *lossy = false;
  Converter conv(CodePageName().constData(), "UTF-8");
  const QByteArray utf8 = text.toUtf8();
  // Without a converter the text comes back as UTF-8 and `lossy` stays false.
  if (!conv.ok()) return utf8;
  return Convert(conv.get(), utf8, [lossy](unsigned char *src, size_t left, QByteArray &out) -> size_t {
    if (lossy) *lossy = true;
    out.append('?');
    const size_t n = static_cast<size_t>(Utf8Length(src[0]));
    // Skips the whole UTF-8 character, so each unrepresentable character becomes one '?' rather
    // than one per byte.
    return n <= left ? n : left;
  });
}

bool Cp949Available() {
  Converter to(CodePageName().constData(), "UTF-8");
  Converter from("UTF-8", CodePageName().constData());
  // Both directions must open, since files are both read and written.
  return to.ok() && from.ok();
}

QString Cp949MissingText() {
  return QStringLiteral("This system cannot convert text to or from the Korean code page CP949, in which "
                        "the files are stored, so the file was neither read nor written. Install the "
                        "system's character-set conversion modules (glibc's gconv).");
}

void SetCp949NameForTests(const QByteArray &name) { CodePageName() = name.isEmpty() ? QByteArray("CP949") : name; }

QStringList Cp949LossyFields(const QList<QPair<QString, QString>> &fields) {
  QStringList lossyLabels;
  for (const auto &[label, text] : fields) {
    bool lossy = false;
    (void)ToCp949(text, &lossy);
    if (lossy) lossyLabels.append(label);
  }
  return lossyLabels;
}
