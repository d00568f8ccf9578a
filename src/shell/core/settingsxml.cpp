/*
 * Splits XML-like text into tokens in one forward pass, without building a tree. Next picks a
 * reader by the character after "<", and the readers share one position and line counter, which
 * move only through Advance so that error lines stay right. Text and attribute values pass through
 * XmlDecode, while the contents of comments, instructions and declarations stay raw. Nesting and
 * matching of tags are left to the caller.
 */
#include "shell/core/settingsxml.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Codes below 0x100 become one raw byte, not UTF-8: 0xE9 gives the single byte E9, while 0x20AC
// gives E2 82 AC.
void AppendCode(std::string& out, uint32_t code) {
  if (code < 0x100) {
    out += char(code);
  } else if (code < 0x800) {
    out += char(0xC0 | (code >> 6));
    out += char(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += char(0xE0 | (code >> 12));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  } else {
    out += char(0xF0 | (code >> 18));
    out += char(0x80 | ((code >> 12) & 0x3F));
    out += char(0x80 | ((code >> 6) & 0x3F));
    out += char(0x80 | (code & 0x3F));
  }
}

// The 99 for other characters exceeds both bases, so one comparison rejects them as well as "a" in
// base 10.
int DigitValue(char c, int base) {
  int v = c >= '0' && c <= '9'   ? c - '0'
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : 99;
  return v < base ? v : -1;
}

// The character of a reference "&#x...;" or "&#...;" starting at text[0];
// its length in *length. False when it is no valid reference.
bool ParseReference(std::string_view text, uint32_t& code, size_t& length) {
  // Four characters is the shortest reference, as in "&#9;", and the check also makes text[2]
  // readable.
  if (text.size() < 4 || text[0] != '&' || text[1] != '#') return false;
  size_t i = 2;
  int base = 10;
  if (text[i] == 'x') {
    base = 16;
    ++i;
  }
  const size_t first = i;
  uint32_t value = 0;
  for (; i < text.size(); ++i) {
    const int d = DigitValue(text[i], base);
    if (d < 0) break;
    value = value * base + d;
    // Checking after each digit also keeps the 32-bit value from overflowing, however many digits
    // follow.
    if (value > 0x10FFFF) return false;
  }
  // Rejects a reference without digits, such as "&#x;", or without the closing semicolon. The two
  // results are set only past this point.
  if (i == first || i >= text.size() || text[i] != ';') return false;
  code = value;
  length = i + 1;
  return true;
}

}  // namespace

std::string XmlDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code;
    size_t length;
    // Decoded output is not scanned again, so "&#38;#65;" yields the text "&#65;" and not "A".
    if (text[i] == '&' && ParseReference(text.substr(i), code, length)) {
      AppendCode(out, code);
      i += length;
    } else {
      out += text[i++];
    }
  }
  return out;
}

void TXmlTokenizer::Advance() {
  const char c = text_[pos_++];
  // In CR LF only the LF counts. pos_ is already past c here, so Peek shows the character after
  // the CR.
  if (c == '\n' || (c == '\r' && Peek() != '\n')) ++line_;
}

void TXmlTokenizer::Fail(const char* message) const { throw ETarnimXmlError(message, line_); }

void TXmlTokenizer::SkipSpace() {
  while (!AtEnd() && IsSpace(Peek())) Advance();
}

std::string TXmlTokenizer::ReadName() {
  const size_t start = pos_;
  while (!AtEnd() && !IsSpace(Peek()) && Peek() != '>' && Peek() != '/' && Peek() != '=') Advance();
  return std::string(text_.substr(start, pos_ - start));
}

bool TXmlTokenizer::Next(TXmlToken& token) {
  for (;;) {
    if (AtEnd()) return false;
    token = TXmlToken{};
    // Taken before anything is consumed, so a tag spread over several lines reports its first one;
    // Fail uses the current line instead.
    token.Line = line_;
    if (Peek() != '<') {
      const size_t start = pos_;
      // A run of white space between tags yields no token, but a run with other characters keeps
      // its leading and trailing space.
      bool blank = true;
      while (!AtEnd() && Peek() != '<') {
        blank = blank && IsSpace(Peek());
        Advance();
      }
      if (blank) continue;
      token.Kind = TXmlTokenKind::Text;
      token.Name = XmlDecode(text_.substr(start, pos_ - start));
      return true;
    }
    Advance();  // '<'
    if (AtEnd()) Fail("XML content is not finished properly.");
    const char c = Peek();
    if (IsSpace(c)) Fail("XML tag may not begin with white space.");
    if (c == '?') {
      Advance();
      token.Kind = TXmlTokenKind::ProcessingInstruction;
      ReadUntil("?>", token);
    } else if (c == '!') {
      Advance();
      if (Peek() == '-' && Peek(1) == '-') {
        Advance();
        Advance();
        token.Kind = TXmlTokenKind::Comment;
        ReadUntil("-->", token);
      } else if (Peek() == '-') {
        Fail("XML tag may not start with '-'.");
      } else {
        token.Kind = TXmlTokenKind::Declaration;
        ReadUntil(">", token);
      }
    } else if (c == '/') {
      Advance();
      ReadEndTag(token);
    } else {
      ReadStartTag(token);
    }
    return true;
  }
}

void TXmlTokenizer::ReadUntil(std::string_view terminator, TXmlToken& token) {
  const size_t found = text_.find(terminator, pos_);
  // Moves to the end first, so the error carries the last line rather than the line of the
  // opening.
  if (found == std::string_view::npos) {
    while (!AtEnd()) Advance();
    Fail("XML content is not finished properly.");
  }
  token.Name = std::string(text_.substr(pos_, found - pos_));
  while (pos_ < found + terminator.size()) Advance();
}

void TXmlTokenizer::ReadEndTag(TXmlToken& token) {
  token.Kind = TXmlTokenKind::EndTag;
  token.Name = ReadName();
  SkipSpace();
  if (AtEnd()) Fail("XML content is not finished properly.");
  if (Peek() == '/') Fail("XML end tag may not contain '/'.");
  if (Peek() != '>') Fail("XML end tag may not contain attributes.");
  Advance();
}

void TXmlTokenizer::ReadStartTag(TXmlToken& token) {
  token.Kind = TXmlTokenKind::StartTag;
  token.Name = ReadName();
  for (;;) {
    SkipSpace();
    if (AtEnd()) Fail("XML content is not finished properly.");
    if (Peek() == '>') {
      Advance();
      return;
    }
    if (Peek() == '/') {
      Advance();
      if (AtEnd()) Fail("XML content is not finished properly.");
      if (Peek() != '>') Fail("XML empty tag must be closed with '/>'.");
      Advance();
      token.Empty = true;
      return;
    }
    std::string name = ReadName();
    SkipSpace();
    if (AtEnd()) Fail("XML content is not finished properly.");
    if (Peek() != '=') Fail("XML attribute has no value.");
    Advance();
    SkipSpace();
    if (AtEnd()) Fail("XML content is not finished properly.");
    const char quote = Peek();
    if (quote != '"' && quote != '\'') Fail("XML attribute value is not quoted.");
    Advance();
    // Only the opening kind of quote ends the value, so it may hold ">", line breaks and the other
    // kind of quote.
    const size_t start = pos_;
    while (!AtEnd() && Peek() != quote) Advance();
    if (AtEnd()) Fail("XML content is not finished properly.");
    token.Attributes.emplace_back(std::move(name), XmlDecode(text_.substr(start, pos_ - start)));
    Advance();
  }
}
