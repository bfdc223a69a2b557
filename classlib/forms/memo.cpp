/*
 * Wraps a Qt text edit as a memo that has two views of its text. Reading Lines goes through
 * LineCount and LineText, which lay the document out at the memo's width and count wrapped lines.
 * Changing Lines splits the whole text into paragraphs, edits that list and stores it again
 * through SetText. Outside the widget, line breaks are CR LF; inside it they are a single LF, and
 * GetText and SetText convert between the two. Text changes in the widget arrive at Change.
 */
#include "classlib/forms/memo.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>

#include "classlib/core/errors.h"
#include "classlib/core/property_table.h"
#include "classlib/forms/qt_bridge.h"
#include "classlib/forms/widget_host.h"

namespace classlib {

namespace {

// The cast is unchecked; it relies on the constructor having created a QTextEdit.
QTextEdit* TextEdit(const TWinControl* control) { return static_cast<QTextEdit*>(control->Impl().Widget); }

// Takes CR LF, a lone CR and a lone LF each as one break. Empty paragraphs between others are
// kept, but a final break adds none: "a\r\n\r\nb" gives "a", "" and "b", while "a\r\n" gives just
// "a". Empty text gives an empty list.
std::vector<std::string> SplitParagraphs(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      // Skips the LF of a CR LF pair, which would otherwise count as a second break.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Puts breaks between the paragraphs only, with none after the last.
std::string JoinParagraphs(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) text += "\r\n";
    text += lines[i];
  }
  return text;
}

// The memo's lines: counted and read as laid out, changed as paragraphs.
class TMemoStrings : public TStrings {
 public:
  explicit TMemoStrings(TCustomMemo* memo) : memo_(memo) {}

  int Count() const override { return memo_->LineCount(); }
  // Lays the document out twice, once in Count for the range check and once in LineText.
  std::string Get(int index) const override {
    if (index < 0 || index >= Count()) RaiseStringListIndexError(index);
    return memo_->LineText(index);
  }
  // The index is a paragraph's number, checked against the paragraphs. If the first paragraph
  // wraps into two lines, the second one is read with Get(2) but replaced with Put(1).
  void Put(int index, const std::string& text) override {
    auto lines = Paragraphs();
    if (index < 0 || index >= static_cast<int>(lines.size())) RaiseStringListIndexError(index);
    lines[static_cast<std::size_t>(index)] = text;
    memo_->SetText(JoinParagraphs(lines));
  }
  // An index equal to the number of paragraphs appends.
  void Insert(int index, const std::string& text) override {
    auto lines = Paragraphs();
    if (index < 0 || index > static_cast<int>(lines.size())) RaiseStringListIndexError(index);
    lines.insert(lines.begin() + index, text);
    memo_->SetText(JoinParagraphs(lines));
  }
  // Returns the new paragraph's index, which is lower than its line number when earlier paragraphs
  // wrap.
  int Add(const std::string& text) override {
    auto lines = Paragraphs();
    lines.push_back(text);
    memo_->SetText(JoinParagraphs(lines));
    return static_cast<int>(lines.size()) - 1;
  }
  void Delete(int index) override {
    auto lines = Paragraphs();
    if (index < 0 || index >= static_cast<int>(lines.size())) RaiseStringListIndexError(index);
    lines.erase(lines.begin() + index);
    memo_->SetText(JoinParagraphs(lines));
  }
  void Clear() override { memo_->SetText(""); }
  // Ends the last line with a break as well, which SetText takes off again; an empty memo gives
  // empty text.
  std::string Text() const override {
    std::string text = memo_->GetText();
    return text.empty() ? text : text + "\r\n";
  }
  // Removes one break at most: "a\r\nb\r\n" is stored as "a\r\nb", and "a\r\n\r\n" as "a\r\n".
  void SetText(std::string_view text) override {
    std::string value(text);
    // The last line break ends the last line; it adds no empty one.
    if (value.size() >= 2 && value.compare(value.size() - 2, 2, "\r\n") == 0) value.resize(value.size() - 2);
    else if (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
    memo_->SetText(value);
  }

 private:
  std::vector<std::string> Paragraphs() const { return SplitParagraphs(memo_->GetText()); }
  TCustomMemo* memo_;
};

}  // namespace

// The defaults repeat the field initializers in the header and the constructor's TabStop; a change
// to one needs the other.
const TClassInfo& TCustomMemo::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TCustomMemo, TWinControl>(
      "TCustomMemo",
      {Property("Alignment", &TCustomMemo::Alignment, &TCustomMemo::SetAlignment).Default(taLeftJustify),
       Property("BorderStyle", &TCustomMemo::BorderStyle, &TCustomMemo::SetBorderStyle).Default(bsSingle),
       Property("Lines", &TCustomMemo::Lines),
       Property("ReadOnly", &TCustomMemo::ReadOnly, &TCustomMemo::SetReadOnly).Default(false),
       Property("ScrollBars", &TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars).Default(ssNone),
       Property("TabStop", &TCustomMemo::TabStop, &TCustomMemo::SetTabStop).Default(true),
       Property("WordWrap", &TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap).Default(true),
       Property("OnChange", &TCustomMemo::OnChange)});
  return info;
}

const TClassInfo& TMemo::StaticClass() {
  static const TClassInfo info = MakeClassInfo<TMemo, TCustomMemo>("TMemo");
  return info;
}

TCustomMemo::TCustomMemo(TComponent* owner)
    : TWinControl(owner, std::make_unique<TWinControlImpl>(new THostWidget<QTextEdit>(this))),
      lines_(std::make_unique<TMemoStrings>(this)) {
  QTextEdit* edit = TextEdit(this);
  // Pasted or dropped text comes in without its formatting.
  edit->setAcceptRichText(false);
  // The wrap mode and the hidden scroll bars match the initial values of wordWrap_ and
  // scrollBars_, which are set without their setters.
  edit->setLineWrapMode(QTextEdit::WidgetWidth);
  edit->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->document()->setDocumentMargin(2);
  SetTabStop(true);
  SetParentColor(false);
  SetColor(clWindow);
  SetBounds(0, 0, 185, 89);
  // Connected last, so that none of the setup above can run Change.
  QObject::connect(edit, &QTextEdit::textChanged, [this] { Guarded(this, [&] { Change(); }); });
}

TCustomMemo::~TCustomMemo() = default;

std::string TCustomMemo::GetText() const {
  QString text = TextEdit(this)->toPlainText();
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return FromQString(text);
}

void TCustomMemo::SetText(const std::string& text) {
  QString qtext = ToQString(text);
  // CR LF has to be replaced before the lone CR; in the other order each pair would become two
  // breaks.
  qtext.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  qtext.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  // Equal text is left alone, because setPlainText would signal a change and reset the cursor and
  // the undo history.
  if (TextEdit(this)->toPlainText() != qtext) TextEdit(this)->setPlainText(qtext);
}

// Stops the user's editing only; SetText and Lines can still change the text.
void TCustomMemo::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  TextEdit(this)->setReadOnly(readOnly);
}

void TCustomMemo::SetScrollBars(TScrollStyle scrollBars) {
  scrollBars_ = scrollBars;
  bool vertical = scrollBars == ssVertical || scrollBars == ssBoth;
  bool horizontal = scrollBars == ssHorizontal || scrollBars == ssBoth;
  TextEdit(this)->setVerticalScrollBarPolicy(vertical ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  TextEdit(this)->setHorizontalScrollBarPolicy(horizontal ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

void TCustomMemo::SetWordWrap(bool wordWrap) {
  wordWrap_ = wordWrap;
  TextEdit(this)->setLineWrapMode(wordWrap ? QTextEdit::WidgetWidth : QTextEdit::NoWrap);
}

void TCustomMemo::SetBorderStyle(TBorderStyle style) {
  borderStyle_ = style;
  TextEdit(this)->setFrameShape(style == bsNone ? QFrame::NoFrame : QFrame::StyledPanel);
}

void TCustomMemo::SetAlignment(TAlignment alignment) {
  alignment_ = alignment;
  Qt::Alignment qt = alignment == taRightJustify ? Qt::AlignRight : alignment == taCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  // The option is read, changed and written back, so that its other settings, such as the wrap
  // mode, survive.
  QTextOption option = TextEdit(this)->document()->defaultTextOption();
  option.setAlignment(qt);
  TextEdit(this)->document()->setDefaultTextOption(option);
}

// Nothing about the layout is cached here: LaidOut reads the width afresh on each call.
void TCustomMemo::BoundsChanged() { TWinControl::BoundsChanged(); }

namespace {

// Lays the document out at the width its text has in the memo now.
QTextDocument* LaidOut(const TCustomMemo* memo) {
  QTextEdit* edit = TextEdit(memo);
  QTextDocument* document = edit->document();
  if (memo->WordWrap()) {
    int frame = edit->frameShape() == QFrame::NoFrame ? 0 : edit->frameWidth();
    // A width of 185 with a frame of 1 leaves 183 for the document, and less when the vertical
    // scroll bar is on. The lower limit of 1 matters because a negative text width means no limit
    // to Qt.
    int width = memo->Width() - 2 * frame;
    if (edit->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn) width -= edit->verticalScrollBar()->sizeHint().width();
    document->setTextWidth(std::max(1, width));
  } else {
    // No width limit, so a line ends only where its paragraph does.
    document->setTextWidth(-1);
  }
  document->documentLayout()->documentSize();  // lays out every block
  return document;
}

}  // namespace

// An empty document still holds one block, so it is tested first to give 0. An empty paragraph
// within a text counts as one line.
int TCustomMemo::LineCount() const {
  QTextDocument* document = LaidOut(this);
  if (document->isEmpty()) return 0;
  int count = 0;
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
    count += std::max(1, block.layout() ? block.layout()->lineCount() : 1);
  return count;
}

// Walks the blocks and takes each one's lines off the index: with blocks of 3 and 2 lines, index 4
// becomes 1, the second line of the second block. Past the end the result is empty; a negative
// index must be kept out by the caller, as Get does.
std::string TCustomMemo::LineText(int index) const {
  QTextDocument* document = LaidOut(this);
  for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
    int lines = std::max(1, block.layout() ? block.layout()->lineCount() : 1);
    if (index < lines) {
      if (!block.layout() || block.layout()->lineCount() == 0) return FromQString(block.text());
      QTextLine line = block.layout()->lineAt(index);
      // The line's start and length are relative to its block's text.
      return FromQString(block.text().mid(line.textStart(), line.textLength()));
    }
    index -= lines;
  }
  return std::string();
}

}  // namespace classlib
