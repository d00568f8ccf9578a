#pragma once
// A small tokenizer for the XML-like settings file: tags, text, processing
// instructions, comments and declarations. It checks only what the settings
// reader needs and reports errors with the line where they occur.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/core/settingsbase.h"

class ETarnimXmlError : public ETarnimSettingsError {
 public:
  using ETarnimSettingsError::ETarnimSettingsError;
};

enum class TXmlTokenKind { StartTag, EndTag, Text, ProcessingInstruction, Comment, Declaration };

struct TXmlToken {
  TXmlTokenKind Kind = TXmlTokenKind::Text;
  std::string Name;  // tag name; the content for text, comments and the like
  std::vector<std::pair<std::string, std::string>> Attributes;
  bool Empty = false;  // a start tag closed with "/>"
  int Line = 1;        // line where the token starts
};

class TXmlTokenizer {
 public:
  explicit TXmlTokenizer(std::string_view text) : text_(text) {}
  // The next token; false at the end of the text. Text of white space only
  // is skipped. Throws ETarnimXmlError on malformed markup.
  bool Next(TXmlToken& token);
  // The current line (lines end with CR LF, LF or a lone CR), counted from 1.
  int Line() const { return line_; }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  char Peek(size_t ahead = 0) const { return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0'; }
  void Advance();
  [[noreturn]] void Fail(const char* message) const;
  void ReadStartTag(TXmlToken& token);
  void ReadEndTag(TXmlToken& token);
  void ReadUntil(std::string_view terminator, TXmlToken& token);
  std::string ReadName();
  void SkipSpace();

  std::string_view text_;
  size_t pos_ = 0;
  int line_ = 1;
};

// Replaces numeric character references (&#xHH; and &#DD;) by their
// characters: codes up to 255 become that byte, higher ones UTF-8. Other
// sequences starting with "&" or "%" are left as they are.
std::string XmlDecode(std::string_view text);
