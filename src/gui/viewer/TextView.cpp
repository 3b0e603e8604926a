/*
 * Shows a byte string read-only, as UTF-8 or as one Latin-1 character per byte, with a caret, a
 * selection and coloured highlight ranges. layout() turns the text into a sorted list of line
 * start offsets, split at LF or by greedy word wrap at the viewport width; every conversion
 * between lines and offsets binary-searches that list. shape() turns one line into UTF-16 units
 * plus the byte offset of each unit, with tabs expanded, and painting, hit testing and caret
 * placement all measure from it. The vertical scroll value is the first visible line; horizontal
 * scrolling is in pixels and is used only without wrap. caret_ and anchor_ are byte offsets, and
 * the selection lies between them.
 */
#include "TextView.h"

#include "text/Utf8.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

// Pixel gap between the viewport's left edge and the text.
constexpr int kMargin = 4;
// Tab stops fall every 8 character columns.
constexpr int kTabColumns = 8;

bool isContinuation(unsigned char b)
{
    // UTF-8 continuation bytes have the form 10xxxxxx; the caret steps over them so it always
    // lands on a lead byte.
    return (b & 0xC0) == 0x80;
}

// One character from UTF-8 at p (at most `left` bytes); its length in *len. Malformed bytes read
// as themselves, one by one.
char32_t decodeUtf8(const unsigned char* p, std::size_t left, int* len)
{
    // When decoding fails, exactly one byte is consumed, so shape() always makes progress.
    if (const auto c = text::DecodeUtf8(std::string_view(reinterpret_cast<const char*>(p), left))) {
        *len = static_cast<int>(c->length);
        return c->code;
    }
    *len = 1;
    return p[0];
}

} // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setCursor(Qt::IBeamCursor);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
}

void TextView::setText(std::string text, bool utf8)
{
    text_ = std::move(text);
    utf8_ = utf8;
    // The selection collapses to the start, and the old highlights are dropped because their
    // offsets belong to the previous text.
    caret_ = anchor_ = 0;
    highlights_.clear();
    // Layout runs before the scroll reset, so the scroll ranges already fit the new line count.
    layout();
    verticalScrollBar()->setValue(0);
    horizontalScrollBar()->setValue(0);
    viewport()->update();
    // Emitted because the selection has just collapsed.
    emit selectionChanged();
}

void TextView::setWordWrap(bool on)
{
    wrap_ = on;
    // Wrapped lines always fit the viewport width, so no horizontal bar is needed.
    setHorizontalScrollBarPolicy(on ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    layout();
    viewport()->update();
}

void TextView::setTextColor(const QColor& c)
{
    textColor_ = c;
    viewport()->update();
}

void TextView::setHighlights(std::vector<Range> ranges, const QColor& color)
{
    // Sorted by begin so paintEvent can walk them forward; its binary search by end relies on
    // ranges that do not overlap, whose ends then also ascend.
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.begin < b.begin; });
    highlights_ = std::move(ranges);
    highColor_ = color;
    viewport()->update();
}

void TextView::layout()
{
    lines_.clear();
    // lines_ always begins with 0 and ascends, so it is never empty and upper_bound on it is
    // valid.
    lines_.push_back(0);
    longestLine_ = 0;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const auto n = static_cast<std::int64_t>(text_.size());
    // Remembered so that resizeEvent wraps again only when the width really changes.
    layoutWidth_ = viewport()->width();
    if (!wrap_) {
        std::int64_t start = 0;
        // The loop test is <= so that text ending in LF gets an empty last line. "ab\n" gives
        // starts {0,3}, and empty text gives {0}.
        while (start <= n) {
            const void* lf = start < n ? std::memchr(bytes + start, '\n', static_cast<std::size_t>(n - start)) : nullptr;
            const std::int64_t end = lf != nullptr ? static_cast<const unsigned char*>(lf) - bytes : n;
            // The length is in bytes, and only the horizontal scroll range uses it.
            longestLine_ = std::max(longestLine_, end - start);
            if (lf == nullptr)
                break;
            start = end + 1;
            lines_.push_back(start);
        }
    } else {
        // Greedy word wrap with the width of each byte looked up once.
        const QFontMetrics fm(font());
        // Each byte is measured as the Latin-1 character of the same value, so a UTF-8 sequence is
        // measured byte by byte.
        int widths[256];
        for (int b = 0; b < 256; ++b)
            widths[b] = fm.horizontalAdvance(QChar(static_cast<char16_t>(b)));
        // For wrapping, a tab always counts as eight spaces wide, whatever its column.
        widths['\t'] = fm.horizontalAdvance(QLatin1Char(' ')) * kTabColumns;
        // At least 40 pixels, so a tiny viewport still produces lines instead of one break per
        // byte.
        const int avail = std::max(40, viewport()->width() - 2 * kMargin);
        std::int64_t lineStart = 0;
        int x = 0;
        // Offset just after the last space on the current line, or -1 when there is none;
        // xAfterSpace is the x reached there.
        std::int64_t afterSpace = -1;
        int xAfterSpace = 0;
        for (std::int64_t i = 0; i < n; ++i) {
            const unsigned char b = bytes[i];
            if (b == '\n') {
                lines_.push_back(i + 1);
                lineStart = i + 1;
                x = 0;
                afterSpace = -1;
                continue;
            }
            const int w = widths[b];
            // The i > lineStart test gives each line at least one byte, even when a single
            // character is wider than avail.
            if (x + w > avail && i > lineStart) {
                // Breaks after the last space, and the carried-over word keeps its width. With
                // avail 50 and 10 px per byte, "abc defg" overflows at 'e' (x 60): the break goes
                // at offset 4, and x becomes 50-40=10 for 'd'.
                if (afterSpace > lineStart) {
                    lines_.push_back(afterSpace);
                    x -= xAfterSpace;
                    lineStart = afterSpace;
                } else {
                    // No space on this line, so the break falls mid-word, right before byte i.
                    lines_.push_back(i);
                    x = 0;
                    lineStart = i;
                }
                // The remembered space belonged to the line just closed.
                afterSpace = -1;
            }
            x += w;
            if (b == ' ') {
                afterSpace = i + 1;
                xAfterSpace = x;
            }
        }
    }
    // The scroll ranges depend on the new line count and the new longest line.
    updateScrollBars();
}

std::int64_t TextView::lineEnd(int line) const
{
    const std::size_t l = static_cast<std::size_t>(line);
    if (l + 1 < lines_.size()) {
        const std::int64_t next = lines_[l + 1];
        // A line that ends at LF stops before it; a wrapped piece ends where the next begins.
        return next > 0 && text_[static_cast<std::size_t>(next - 1)] == '\n' ? next - 1 : next;
    }
    // The last line runs to the end of the text.
    return static_cast<std::int64_t>(text_.size());
}

int TextView::lineOfOffset(std::int64_t offset) const
{
    const auto it = std::upper_bound(lines_.begin(), lines_.end(), offset);
    return static_cast<int>(std::max<std::ptrdiff_t>(0, (it - lines_.begin()) - 1));
}

std::int64_t TextView::lineStart(int line) const
{
    // Out-of-range line numbers map to the first or last line.
    line = std::clamp(line, 0, lineCount() - 1);
    return lines_[static_cast<std::size_t>(line)];
}

std::int64_t TextView::lineLength(std::int64_t offset) const
{
    const int line = lineOfOffset(offset);
    return lineEnd(line) - lineStart(line);
}

int TextView::visibleLines() const
{
    // At least 1, so page keys and scroll ranges always move.
    return std::max(1, viewport()->height() / std::max(1, fontMetrics().lineSpacing()));
}

int TextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

void TextView::scrollLines(int delta)
{
    verticalScrollBar()->setValue(verticalScrollBar()->value() + delta);
}

void TextView::updateScrollBars()
{
    // The last line can scroll no higher than the bottom of a full page.
    verticalScrollBar()->setRange(0, std::max(0, lineCount() - visibleLines()));
    verticalScrollBar()->setPageStep(visibleLines());
    verticalScrollBar()->setSingleStep(1);
    if (!wrap_) {
        // The width is estimated as bytes times the average character width, capped at
        // kMaxDrawnChars characters and 2^24 pixels.
        const std::int64_t chars = std::min<std::int64_t>(longestLine_, kMaxDrawnChars);
        const int width = static_cast<int>(std::min<std::int64_t>(chars * fontMetrics().averageCharWidth() + 2 * kMargin, 1 << 24));
        horizontalScrollBar()->setRange(0, std::max(0, width - viewport()->width()));
        horizontalScrollBar()->setPageStep(viewport()->width());
        horizontalScrollBar()->setSingleStep(fontMetrics().averageCharWidth() * 4);
    }
}

TextView::Shaped TextView::shape(int line) const
{
    // s.at holds one byte offset per UTF-16 unit in s.chars, plus one final entry for the end.
    Shaped s;
    const std::int64_t begin = lineStart(line);
    const std::int64_t end = lineEnd(line);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    int column = 0;
    std::int64_t i = begin;
    // Lines longer than kMaxDrawnChars units are cut here, so nothing beyond that point is drawn
    // or hit-tested.
    while (i < end && s.chars.size() < kMaxDrawnChars) {
        if (bytes[i] == '\t') {
            // A tab pads to the next multiple of 8, so column 3 gives 5 spaces; each space maps
            // back to the tab's byte.
            const int spaces = kTabColumns - column % kTabColumns;
            for (int k = 0; k < spaces; ++k) {
                s.chars.append(QLatin1Char(' '));
                s.at.push_back(i);
            }
            column += spaces;
            ++i;
            continue;
        }
        int len = 1;
        // Without UTF-8, each byte is its own Latin-1 code point.
        const char32_t c = utf8_ ? decodeUtf8(bytes + i, static_cast<std::size_t>(end - i), &len) : bytes[i];
        // A character beyond U+FFFF becomes a surrogate pair, and both units carry the same byte
        // offset.
        const QString piece = c < 0x10000 ? QString(QChar(static_cast<char16_t>(c))) : QString::fromUcs4(&c, 1);
        for (int k = 0; k < piece.size(); ++k) {
            s.chars.append(piece[k]);
            s.at.push_back(i);
        }
        // Counts characters, not UTF-16 units, so tab stops line up by character.
        ++column;
        i += len;
    }
    // This final entry is where shaping stopped, so the end of the line maps to the line's full
    // width.
    s.at.push_back(i);
    return s;
}

int TextView::xOf(const Shaped& s, std::int64_t offset) const
{
    // The search skips the final entry: the first unit at or after the offset is found, and x is
    // the width of the units before it. An offset past every unit gives the full width.
    const auto it = std::lower_bound(s.at.begin(), s.at.end() - 1, offset);
    const auto k = static_cast<int>(it - s.at.begin());
    return kMargin + fontMetrics().horizontalAdvance(s.chars.left(k));
}

std::int64_t TextView::offsetAt(const QPoint& pos) const
{
    const int lh = std::max(1, fontMetrics().lineSpacing());
    // Points above the viewport count as its top, and the line is clamped to the lines that exist.
    const int line = std::clamp(firstVisibleLine() + std::max(0, pos.y()) / lh, 0, lineCount() - 1);
    const Shaped s = shape(line);
    const int x = pos.x() + horizontalScrollBar()->value() - kMargin;
    int acc = 0;
    for (int k = 0; k < s.chars.size(); ++k) {
        const int w = fontMetrics().horizontalAdvance(s.chars[k]);
        // A click in the left half of a character lands before it; past the last character it
        // lands on the line's end offset.
        if (acc + w / 2 >= x)
            return s.at[static_cast<std::size_t>(k)];
        acc += w;
    }
    return s.at.back();
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    const QFontMetrics fm(font());
    const int lh = std::max(1, fm.lineSpacing());
    // Without wrap, the whole line shifts left by the horizontal scroll.
    const int dx = wrap_ ? 0 : horizontalScrollBar()->value();
    const int first = firstVisibleLine();
    // One extra line covers a line that is only partly visible at the bottom.
    const int last = std::min(lineCount() - 1, first + viewport()->height() / lh + 1);
    const std::int64_t selFrom = std::min(caret_, anchor_), selTo = std::max(caret_, anchor_);
    const QColor selBack = palette().color(QPalette::Highlight);
    const QColor selText = palette().color(QPalette::HighlightedText);
    for (int line = first; line <= last; ++line) {
        const int top = (line - first) * lh;
        const Shaped s = shape(line);
        // Runs of one colour: the highlight colour inside a highlighted range, the selection's inside it.
        auto hl = std::upper_bound(highlights_.begin(), highlights_.end(), s.at.front(),
                                   [](std::int64_t v, const Range& r) { return v < r.end; });
        int x = kMargin - dx;
        int k = 0;
        while (k < s.chars.size()) {
            const std::int64_t at = s.at[static_cast<std::size_t>(k)];
            // Skips ranges that end at or before this byte, so hl is the first range that can
            // still cover it.
            while (hl != highlights_.end() && hl->end <= at)
                ++hl;
            const bool high = hl != highlights_.end() && hl->begin <= at;
            const bool selected = at >= selFrom && at < selTo;
            int j = k + 1;
            while (j < s.chars.size()) {
                const std::int64_t a = s.at[static_cast<std::size_t>(j)];
                const bool h = hl != highlights_.end() && hl->begin <= a && a < hl->end;
                // The run grows while the highlight and selection state stay the same, so each run
                // is drawn with a single drawText call.
                if (h != high || (a >= selFrom && a < selTo) != selected)
                    break;
                ++j;
            }
            const QString run = s.chars.mid(k, j - k);
            const int w = fm.horizontalAdvance(run);
            // Runs outside the viewport are not drawn but still advance x.
            if (x + w >= 0 && x < viewport()->width()) {
                if (selected)
                    p.fillRect(QRect(x, top, w, lh), selBack);
                p.setPen(selected ? selText : (high ? highColor_ : textColor_));
                p.drawText(x, top + fm.ascent(), run);
            }
            x += w;
            k = j;
            // Nothing to the right of the viewport is visible.
            if (x > viewport()->width())
                break;
        }
        // The caret line is drawn only with focus and an empty selection.
        if (hasFocus() && caret_ == anchor_ && lineOfOffset(caret_) == line) {
            const int cx = xOf(s, caret_) - dx;
            p.setPen(textColor_);
            p.drawLine(cx, top, cx, top + lh - 1);
        }
    }
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Rewraps only when the width changed, and keeps the byte offset at the top. After rewrapping,
    // the view scrolls to the line holding that offset, so the same text stays at the top.
    if (wrap_ && viewport()->width() != layoutWidth_) {
        const std::int64_t keep = lineStart(firstVisibleLine());
        layout();
        verticalScrollBar()->setValue(lineOfOffset(keep));
    } else {
        updateScrollBars();
    }
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    // A new font changes character widths, wrap points and line height.
    if (event->type() == QEvent::FontChange) {
        layout();
        viewport()->update();
    }
}

void TextView::setCaret(std::int64_t offset)
{
    // Placing the caret also collapses the selection.
    caret_ = anchor_ = std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text_.size()));
    viewport()->update();
    emit selectionChanged();
}

std::string TextView::selectedText() const
{
    const std::int64_t a = std::min(caret_, anchor_), b = std::max(caret_, anchor_);
    return text_.substr(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a));
}

void TextView::moveCaret(std::int64_t offset, bool extend)
{
    // With extend, the anchor stays put, so the selection grows from it (Shift+keys, drags).
    caret_ = std::clamp<std::int64_t>(offset, 0, static_cast<std::int64_t>(text_.size()));
    if (!extend)
        anchor_ = caret_;
    ensureCaretVisible();
    viewport()->update();
    emit selectionChanged();
}

void TextView::ensureCaretVisible()
{
    const int line = lineOfOffset(caret_);
    // Scrolls just enough to bring the caret's line into view.
    if (line < firstVisibleLine())
        verticalScrollBar()->setValue(line);
    else if (line >= firstVisibleLine() + visibleLines())
        verticalScrollBar()->setValue(line - visibleLines() + 1);
    if (!wrap_) {
        const int x = xOf(shape(line), caret_);
        // Horizontal correction applies only without wrap; x already includes the left margin.
        if (x < horizontalScrollBar()->value())
            horizontalScrollBar()->setValue(x - kMargin);
        else if (x > horizontalScrollBar()->value() + viewport()->width() - kMargin)
            horizontalScrollBar()->setValue(x - viewport()->width() + 2 * kMargin);
    }
}

void TextView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        const std::string t = selectedText();
        // The copy is decoded the same way as the display: UTF-8 or Latin-1.
        QApplication::clipboard()->setText(utf8_ ? QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()))
                                                 : QString::fromLatin1(t.data(), static_cast<qsizetype>(t.size())));
        return;
    }
    if (event->matches(QKeySequence::SelectAll)) {
        // Select all does not move the view.
        anchor_ = 0;
        caret_ = static_cast<std::int64_t>(text_.size());
        viewport()->update();
        emit selectionChanged();
        return;
    }
    const bool extend = (event->modifiers() & Qt::ShiftModifier) != 0;
    const bool ctrl = (event->modifiers() & Qt::ControlModifier) != 0;
    const int line = lineOfOffset(caret_);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text_.data());
    const auto size = static_cast<std::int64_t>(text_.size());
    // Keeps the caret's pixel x on another line. It scrolls the minimum needed to show the target
    // line, then hit-tests the middle of that line.
    auto sameColumn = [&](int target) {
        target = std::clamp(target, 0, lineCount() - 1);
        const int x = xOf(shape(line), caret_);
        const int lh = std::max(1, fontMetrics().lineSpacing());
        const int dx = wrap_ ? 0 : horizontalScrollBar()->value();
        // Scrolls before hit testing, because offsetAt measures from the first visible line.
        verticalScrollBar()->setValue(std::clamp(verticalScrollBar()->value(), target - visibleLines() + 1, target));
        return offsetAt(QPoint(x - dx, (target - firstVisibleLine()) * lh + lh / 2));
    };
    switch (event->key()) {
    case Qt::Key_Left: {
        std::int64_t o = caret_;
        if (o > 0)
            --o;
        // In UTF-8 mode, steps back to the lead byte so a multi-byte character is crossed in one
        // press.
        while (utf8_ && o > 0 && isContinuation(bytes[o]))
            --o;
        moveCaret(o, extend);
        return;
    }
    case Qt::Key_Right: {
        std::int64_t o = caret_;
        if (o < size)
            ++o;
        // Skips the continuation bytes, so the caret stops on the next character's lead byte or at
        // the end.
        while (utf8_ && o < size && isContinuation(bytes[o]))
            ++o;
        moveCaret(o, extend);
        return;
    }
    case Qt::Key_Up: moveCaret(sameColumn(line - 1), extend); return;
    case Qt::Key_Down: moveCaret(sameColumn(line + 1), extend); return;
    case Qt::Key_PageUp: moveCaret(sameColumn(line - visibleLines()), extend); return;
    case Qt::Key_PageDown: moveCaret(sameColumn(line + visibleLines()), extend); return;
    // Ctrl moves to the start or end of the whole text; otherwise to the start or end of the
    // current display line, which may be a wrapped piece.
    case Qt::Key_Home: moveCaret(ctrl ? 0 : lineStart(line), extend); return;
    case Qt::Key_End: moveCaret(ctrl ? size : lineEnd(line), extend); return;
    default: QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        // A Shift+click extends the selection from the anchor.
        moveCaret(offsetAt(event->position().toPoint()), (event->modifiers() & Qt::ShiftModifier) != 0);
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    // Dragging with the left button held extends the selection from the press point.
    if ((event->buttons() & Qt::LeftButton) != 0)
        moveCaret(offsetAt(event->position().toPoint()), true);
}

} // namespace qv
