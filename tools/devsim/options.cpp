/*
 * Turns the ridiri-devsim arguments into Options and supplies the help text. ParseOptions walks
 * the arguments once, calling the byte, count and version helpers, and checks rules that span
 * options only after the loop. Every failure returns false with a message in error, and the
 * caller's Options are left as they were.
 */
#include "devsim/sim_device.h"

#include <cmath>
#include <cstdlib>

namespace devsim {

namespace {
// A byte given as 0xNN (hex) or as a decimal number.
bool ParseByte(const std::string &text, uint8_t *out) {
  if (text.empty()) return false;
  // Hex needs at least one digit after the prefix; a bare "0x" is read as decimal and fails at the
  // 'x'.
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  char *end = nullptr;
  const unsigned long v = std::strtoul(text.c_str() + (hex ? 2 : 0), &end, hex ? 16 : 10);
  // Rejects trailing text, no digits at all, and anything above 255: "0xA3" gives 163, "256"
  // fails.
  if (*end != '\0' || end == text.c_str() + (hex ? 2 : 0) || v > 0xFF) return false;
  *out = static_cast<uint8_t>(v);
  return true;
}

bool ParseCount(const std::string &text, int *out) {
  char *end = nullptr;
  // strtol leaves end at the start of an empty string, where *end is already '\0', so the empty
  // check below is what rejects "".
  const long v = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
  *out = static_cast<int>(v);
  return true;
}

// "1.2" or "1.2.3", each part 0..255.
bool ParseVersion(const std::string &text, Options *out) {
  // The patch stays 0 when only two parts are given: "1.2" gives 1, 2, 0.
  uint8_t parts[3] = {0, 0, 0};
  size_t start = 0;
  int n = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    // The digits-only test keeps out signs, blanks and a "0x" prefix that ParseByte would take; an
    // empty part rejects "1..2" and "1.2.", and n == 3 rejects a fourth part.
    if (n == 3 || part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
        !ParseByte(part, &parts[n]))
      return false;
    ++n;
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // A lone number such as "7" is one part and fails.
  if (n < 2) return false;
  out->versionMajor = parts[0];
  out->versionMinor = parts[1];
  out->versionPatch = parts[2];
  return true;
}
}  // namespace

bool ParseOptions(const std::vector<std::string> &args, Options *out, bool *helpAsked, std::string *error) {
  // Filled in a local copy so out is written only when every argument is good.
  Options o;
  *helpAsked = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string &a = args[i];
    // Consumes the next argument as the option's value by advancing the loop index, so the loop
    // does not read it again as an option.
    auto value = [&](std::string *v) {
      if (i + 1 >= args.size()) {
        *error = a + " needs a value";
        return false;
      }
      *v = args[++i];
      return true;
    };
    std::string v;
    // Returns at once: later arguments are not checked and out is not written.
    if (a == "--help" || a == "-h") {
      *helpAsked = true;
      return true;
    } else if (a == "--device") {
      if (!value(&v)) return false;
      if (v == "tx") o.device = DeviceKind::Audiometer;
      else if (v == "wv") o.device = DeviceKind::HearingAid;
      else if (v == "rv") o.device = DeviceKind::Manager;
      else {
        *error = "unknown device '" + v + "' (tx, wv or rv)";
        return false;
      }
    } else if (a == "--edition") {
      if (!value(&v)) return false;
      if (!ParseByte(v, &o.edition)) {
        *error = "bad edition '" + v + "' (a byte, e.g. 0xA3)";
        return false;
      }
    } else if (a == "--version") {
      if (!value(&v)) return false;
      if (!ParseVersion(v, &o)) {
        *error = "bad version '" + v + "' (e.g. 1.2 or 1.2.3)";
        return false;
      }
    } else if (a == "--silent-after") {
      if (!value(&v)) return false;
      char *end = nullptr;
      const double s = std::strtod(v.c_str(), &end);
      // !(s >= 0) also rejects NaN, which compares false to everything.
      if (v.empty() || *end != '\0' || !(s >= 0) || s > 1e6) {
        *error = "bad --silent-after '" + v + "' (seconds)";
        return false;
      }
      // Rounded to whole milliseconds: "1.5" gives 1500, "0.0004" gives 0.
      o.silentAfterMs = static_cast<int>(std::lround(s * 1000));
    } else if (a == "--bad-check") {
      if (!value(&v)) return false;
      if (!ParseCount(v, &o.badCheck)) {
        *error = "bad --bad-check '" + v + "' (a count)";
        return false;
      }
    } else if (a == "--split") {
      // Flags take no value, so value() is not called.
      o.split = true;
    } else if (a == "--packed") {
      o.packed = true;
    } else if (a == "--log") {
      if (!value(&v)) return false;
      o.logPath = v;
    } else {
      *error = "unknown argument '" + a + "'";
      return false;
    }
  }
  // The audiometer packs major and minor into one byte, a nibble each.
  if (o.device == DeviceKind::Audiometer && (o.versionMajor > 15 || o.versionMinor > 15)) {
    *error = "the audiometer's version parts must be 0..15";
    return false;
  }
  *out = o;
  return true;
}

std::string HelpText() {
  return "Usage: ridiri-devsim [options]\n"
         "Plays one device on a new pseudo-terminal. The first line of output is the terminal's\n"
         "path; open it as the serial port. Ends on SIGINT or SIGTERM.\n"
         "\n"
         "  --device tx|wv|rv   tx: audiometer (default). Answers every 0x12 with\n"
         "                      'Z' 0x20 00 edition version, and once a second after the first.\n"
         "                      wv: hearing aid. Answers 0x12 with p1 0x55 with '[' major minor\n"
         "                      patch, then sends 'Z' with the mask of applied bands once a second\n"
         "                      (band frames 0x00..0x08 apply band n: bit n). Any other 0x12\n"
         "                      leaves that mode: answered, and then once a second, as tx does.\n"
         "                      rv: hearing manager. Answers 0x12 with p1 0xAA as the audiometer\n"
         "                      does. From the third 0x12 with p1 0x55 on (its fitting mode, silent\n"
         "                      before) answers with 'Z' 0x20 major minor patch (check seed 0x38),\n"
         "                      then once a second; 0x12 with p1 0xAA ends the fitting mode.\n"
         "  --edition BYTE      audiometer edition byte, 0xA2 (default) or e.g. 0xA3\n"
         "  --version X.Y[.Z]   device version (default 1.2.3; the audiometer sends X.Y)\n"
         "  --silent-after SEC  send nothing after SEC seconds from start (still receives and logs)\n"
         "  --bad-check N       the next N frames sent carry a wrong check byte\n"
         "  --split             send each frame in two writes, 20 ms apart\n"
         "  --packed            send each reply twice, back to back in one write\n"
         "  --log FILE          write every frame received to FILE: upper-case hex bytes\n"
         "                      separated by blanks, one frame a line\n"
         "  --help              show this text\n";
}

}  // namespace devsim
