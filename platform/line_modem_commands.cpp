// The modem's command interpreter: one command line (what followed "AT")
// holds any number of commands. Each is a letter with an optional number
// (E1, S0=2, &C1, \N3, %C0 ...); blanks anywhere are skipped. The line
// ends with "OK" when every command was taken, "ERROR" at the first one that
// was not, or the result of a command that ends the line itself (A, D, O, Z).
#include <cstdio>
#include <string>

#include "platform/line_modem.h"

namespace velt::platform {
namespace {

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isLetter(char c) {
  c = upper(c);
  return c >= 'A' && c <= 'Z';
}

// Reads the digits at commands[i]; a number too long to be sensible reads
// as 1000 so that every range check refuses it.
unsigned readNumber(std::string_view commands, size_t& i, bool& present) {
  unsigned value = 0;
  present = false;
  while (i < commands.size() && isDigit(commands[i])) {
    present = true;
    if (value < 1000) value = value * 10 + static_cast<unsigned>(commands[i] - '0');
    ++i;
  }
  return value > 1000 ? 1000 : value;
}

// Highest value of each basic command that takes a number; -1 = unknown.
int basicLimit(char letter) {
  switch (letter) {
    case 'B': return 1;   // CCITT / Bell
    case 'C': return 1;   // carrier on
    case 'E': return 1;   // command echo
    case 'F': return 1;   // online echo
    case 'H': return 1;   // hook
    case 'I': return 9;   // identification
    case 'L': return 3;   // speaker volume
    case 'M': return 3;   // speaker mode
    case 'N': return 1;   // automode
    case 'O': return 1;   // back online
    case 'P': return 0;   // pulse dialling
    case 'Q': return 2;   // result codes off
    case 'T': return 0;   // tone dialling
    case 'V': return 1;   // verbal results
    case 'W': return 2;   // connect message format
    case 'X': return 4;   // result code set
    case 'Y': return 1;   // long space disconnect
    default: return -1;
  }
}

}  // namespace

void HayesModem::executeLine(std::string_view line) {
  // Blanks mean nothing anywhere in a command line, within a command too
  // ("ATS0 = 1" is "ATS0=1"), as on a Hayes modem.
  std::string commands;
  for (char c : line)
    if (c != ' ') commands.push_back(c);
  size_t i = 0;
  while (i < commands.size()) {
    char c = upper(commands[i++]);
    bool present = false;
    switch (c) {
      case 'A':
        // Answer; the rest of the line is not read.
        if (state_ == State::Ringing) {
          answer();
        } else {
          result(ModemResult::NoCarrier);
        }
        return;
      case 'D':
        // There is no line to dial out on.
        result(ModemResult::NoDialtone);
        return;
      case 'Z':
        readNumber(commands, i, present);
        if (state_ == State::OnlineCommand) hangUp();
        reset();
        result(ModemResult::Ok);
        return;
      case 'O':
        readNumber(commands, i, present);
        if (state_ != State::OnlineCommand) {
          result(ModemResult::Error);
          return;
        }
        state_ = State::Online;
        result(ModemResult::Connect);
        return;
      case 'S': {
        unsigned n = readNumber(commands, i, present);
        if (n > 255) {
          result(ModemResult::Error);
          return;
        }
        register_ = static_cast<int>(n);
        break;
      }
      case '=': {
        unsigned v = readNumber(commands, i, present);
        if (v > 255) {
          result(ModemResult::Error);
          return;
        }
        settings_.s[register_] = static_cast<uint8_t>(v);
        break;
      }
      case '?': {
        char text[8];
        std::snprintf(text, sizeof text, "%03u", settings_.s[register_]);
        info(text);
        break;
      }
      case '&': {
        if (i >= commands.size() || !isLetter(commands[i])) {
          result(ModemResult::Error);
          return;
        }
        char letter = upper(commands[i++]);
        unsigned v = readNumber(commands, i, present);
        if (!ampersandCommand(letter, v, present)) {
          result(ModemResult::Error);
          return;
        }
        break;
      }
      case '\\':
      case '%':
        // Vendor extensions (error control, compression): taken and ignored.
        if (i >= commands.size() || !isLetter(commands[i])) {
          result(ModemResult::Error);
          return;
        }
        ++i;
        readNumber(commands, i, present);
        break;
      case '+':
        // An extended command runs to the next ";" or the end of the line.
        while (i < commands.size() && commands[i] != ';') ++i;
        if (i < commands.size()) ++i;
        break;
      default: {
        int limit = basicLimit(c);
        unsigned v = readNumber(commands, i, present);
        if (limit < 0 || v > static_cast<unsigned>(limit) || !basicCommand(c, v)) {
          result(ModemResult::Error);
          return;
        }
        break;
      }
    }
  }
  result(ModemResult::Ok);
}

bool HayesModem::basicCommand(char letter, unsigned value) {
  switch (letter) {
    case 'E':
      settings_.echo = value != 0;
      return true;
    case 'V':
      settings_.verbose = value != 0;
      return true;
    case 'Q':
      settings_.quiet = value != 0;
      return true;
    case 'X':
      settings_.resultSet = static_cast<uint8_t>(value);
      return true;
    case 'H':
      // H0 puts the receiver back on the hook: a call in command state ends.
      if (value == 0 && state_ == State::OnlineCommand) hangUp();
      return true;
    case 'I':
      info(value == 0 ? "VELT NETWORK MODEM" : "OK");
      return true;
    default:
      return true;  // speaker, dialling method and the like: nothing to do
  }
}

bool HayesModem::ampersandCommand(char letter, unsigned value, bool /*hasValue*/) {
  switch (letter) {
    case 'C':
      if (value > 1) return false;
      settings_.carrierMode = static_cast<uint8_t>(value);
      return true;
    case 'D':
      if (value > 3) return false;
      settings_.dtrMode = static_cast<uint8_t>(value);
      return true;
    case 'F':
      if (value != 0) return false;
      reset();
      return true;
    case 'V':
      showSettings();
      return true;
    case 'B': case 'G': case 'J': case 'K': case 'L': case 'M': case 'N': case 'P':
    case 'Q': case 'R': case 'S': case 'T': case 'W': case 'X': case 'Y':
      // Stored profiles, flow control, guard tones: accepted, no effect.
      return value <= 99;
    default:
      return false;
  }
}

void HayesModem::showSettings() {
  char text[96];
  std::snprintf(text, sizeof text, "E%d Q%d V%d X%u &C%u &D%u S00:%03u S03:%03u S04:%03u S05:%03u",
                settings_.echo ? 1 : 0, settings_.quiet ? 1 : 0, settings_.verbose ? 1 : 0, settings_.resultSet,
                settings_.carrierMode, settings_.dtrMode, settings_.s[0], settings_.s[3], settings_.s[4],
                settings_.s[5]);
  info(text);
}

}  // namespace velt::platform
