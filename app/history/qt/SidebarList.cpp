/*
 * Turns sidebar entries into rows, keeps them in a list model and draws them. The factories fill a
 * SidebarRow according to its kind, setRows() compares the new rows with the held ones, and the
 * delegate fetches each row by its index instead of going through data(). Measuring and painting
 * share the same fonts, insets and snippet layout, so a change to one of these has to suit both.
 * The delegate casts the index's model straight to SidebarModel, so it works only on a view that
 * shows that model without a proxy.
 */
#include "app/history/qt/SidebarList.hpp"

#include "app/history/qt/HistoryStyle.hpp"
#include "app/history/qt/HistorySymbols.hpp"

#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QToolTip>

namespace corvane {

namespace {

// These margins enter both the row heights and the painted positions.
constexpr int rowInset = 4;    // the selection's margin inside the list
constexpr int contentInset = 8; // the content's margin inside the selection
constexpr int badgeSide = 22;
constexpr int badgeGap = 8;
constexpr int dotSide = 6;
constexpr int snippetLines = 3;
// Shared by the plain and the emphasised runs, so that both have the same size within a line.
constexpr double snippetPixels = 11.5;

QString qstring(const std::string& text) {
    return QString::fromStdString(text);
}

// Built on first use and then kept, so painting a row makes no new font. At namespace scope it
// would be built before the application object exists.
const QFont& titleFont() {
    static const QFont font = HistoryStyle::font(12.5, QFont::Medium);
    return font;
}
const QFont& subtitleFont() {
    static const QFont font = HistoryStyle::font(11);
    return font;
}
const QFont& headerFont() {
    static const QFont font = HistoryStyle::font(11, QFont::DemiBold);
    return font;
}
const QFont& snippetFont() {
    static const QFont font = HistoryStyle::monospaced(snippetPixels);
    return font;
}

// The taller of the badge and the two text lines, plus room above and below. With a title 16 high
// and a subtitle 14 high: max(22, 16 + 2 + 14) = 32, plus 4 and 8 gives 44. Painting starts 6
// below the top, which leaves 6 at the bottom.
int sessionRowHeight() {
    const QFontMetrics title(titleFont());
    const QFontMetrics subtitle(subtitleFont());
    return std::max(badgeSide, title.height() + 2 + subtitle.height()) + 2 * 2 + 2 * rowInset;
}

// The hit's snippet laid out in at most three lines of `width`.
struct SnippetLayout {
    std::unique_ptr<QTextLayout> layout;
    int height = 0;
};

// Joins the runs into one string and notes where the emphasised ones lie, then breaks it into
// lines. Swapping a newline for a space replaces one unit by one, so the noted ranges still fit
// afterwards.
SnippetLayout layOut(const SidebarRow& row, int width) {
    QString text;
    QList<QTextLayout::FormatRange> ranges;
    for (const auto& run : row.runs) {
        const QString part = qstring(run.text);
        if (run.emphasised) {
            QTextLayout::FormatRange range;
            // Taken before the run is appended, in the UTF-16 units that QTextLayout counts in.
            // Runs "git " and an emphasised "push" give start 4 and length 4.
            range.start = static_cast<int>(text.size());
            range.length = static_cast<int>(part.size());
            range.format.setFont(HistoryStyle::monospaced(snippetPixels, QFont::DemiBold));
            QColor yellow(255, 204, 0);
            yellow.setAlphaF(0.35f);
            range.format.setBackground(yellow);
            ranges.push_back(range);
        }
        text += part;
    }
    // Line breaks inside a snippet would only waste its three lines.
    text.replace(QChar('\n'), QChar(' '));
    SnippetLayout result;
    result.layout = std::make_unique<QTextLayout>(text, snippetFont());
    result.layout->setFormats(ranges);
    QTextOption option;
    // A word wider than the line, such as a long path, is broken inside instead of running out of
    // the row.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    result.layout->setTextOption(option);
    result.layout->beginLayout();
    double y = 0;
    // Text beyond the third line gets no line and so is not drawn; no ellipsis marks the cut. A
    // short snippet ends earlier, when createLine() has nothing left to place.
    for (int i = 0; i < snippetLines; ++i) {
        QTextLine line = result.layout->createLine();
        if (!line.isValid()) break;
        // Setting the width is what fills the line, so it must come before the height is read.
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    result.layout->endLayout();
    // Rounded up, so that a fractional height does not cut into the last line.
    result.height = static_cast<int>(std::ceil(y));
    return result;
}

} // namespace

// ---- Rows ----

SidebarRow SidebarRow::header(std::string title) {
    SidebarRow row;
    row.kind = Kind::header;
    row.text = std::move(title);
    return row;
}

SidebarRow SidebarRow::note(std::string text) {
    SidebarRow row;
    row.kind = Kind::note;
    row.text = std::move(text);
    return row;
}

// The kind and its optional are set together: other code dereferences the optional on the strength
// of the kind alone.
SidebarRow SidebarRow::of(SessionRowContent content) {
    SidebarRow row;
    row.kind = Kind::session;
    row.session = std::move(content);
    return row;
}

SidebarRow SidebarRow::of(const SearchHit& hit) {
    SidebarRow row;
    row.kind = Kind::hit;
    row.hit = hit;
    // The snippet is split once here and the runs are kept, so measuring and painting need not do
    // it again.
    row.runs = SessionTexts::snippetRuns(hit.snippet);
    return row;
}

// Compares identity, not content: a session with a new title keeps its slot, while a header with a
// new title does not. Equal kinds are checked first, as the optionals are read without a test.
bool SidebarRow::sameSlot(const SidebarRow& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
    case Kind::session: return session->id == other.session->id;
    case Kind::hit: return hit->lineID == other.hit->lineID;
    default: return text == other.text;
    }
}

// ---- Model ----

void SidebarModel::setRows(std::vector<SidebarRow> rows) {
    // The sizes are compared first because std::equal reads as many old rows as there are new
    // ones. Two empty lists count as the same slots, and then nothing is signalled.
    const bool sameSlots = rows.size() == rows_.size() &&
                           std::equal(rows.begin(), rows.end(), rows_.begin(),
                                      [](const SidebarRow& a, const SidebarRow& b) { return a.sameSlot(b); });
    // A reset makes attached views drop their selection and current item, so it is left for
    // changed places. The swap has to happen between the begin and end calls.
    if (!sameSlots) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
        return;
    }
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Equal rows send no signal. If only the second of three rows changed, one dataChanged
        // goes out, for row 1.
        if (rows[i] == rows_[i]) continue;
        rows_[i] = std::move(rows[i]);
        const QModelIndex changed = index(static_cast<int>(i));
        Q_EMIT dataChanged(changed, changed);
    }
}

// Null for an index out of range, including the -1 of an invalid QModelIndex. The pointer goes
// into the vector, so it must not be kept across setRows().
const SidebarRow* SidebarModel::row(int index) const {
    if (index < 0 || index >= static_cast<int>(rows_.size())) return nullptr;
    return &rows_[static_cast<std::size_t>(index)];
}

int SidebarModel::rowOfSession(std::int64_t id) const {
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Headers, notes and hits hold no session and are passed over.
        if (rows_[i].session && rows_[i].session->id == id) return static_cast<int>(i);
    }
    return -1;
}

int SidebarModel::rowCount(const QModelIndex& parent) const {
    // A flat list: rows have no children, so a valid parent counts zero.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

// Serves the display and accessibility text only; the painted look comes from the row itself. A
// session reads as its badge label, a colon, the title, a comma and the subtitle.
QVariant SidebarModel::data(const QModelIndex& index, int role) const {
    const SidebarRow* r = row(index.row());
    if (r == nullptr) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        switch (r->kind) {
        case SidebarRow::Kind::session:
            return qstring(r->session->badge.accessibilityLabel + ": " + r->session->title + ", " +
                           r->session->subtitle);
        case SidebarRow::Kind::hit: {
            std::string text;
            for (const auto& run : r->runs) text += run.text;
            return qstring(text);
        }
        default: return qstring(r->text);
        }
    }
    return {};
}

// Only sessions can be selected. Hits are enabled without being selectable, so they respond to the
// mouse but never take the selection.
Qt::ItemFlags SidebarModel::flags(const QModelIndex& index) const {
    const SidebarRow* r = row(index.row());
    if (r == nullptr) return Qt::NoItemFlags;
    switch (r->kind) {
    case SidebarRow::Kind::session: return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case SidebarRow::Kind::hit: return Qt::ItemIsEnabled;
    default: return Qt::NoItemFlags;
    }
}

// ---- Delegate ----

SidebarDelegate::SidebarDelegate(QListView& list) : QStyledItemDelegate(&list), list_(list) {}

// Taken from the viewport so that sizeHint() and paintHit() wrap a snippet at the same width. A
// viewport of 260 leaves 260 - 2 * (4 + 8) = 236; the floor of 40 keeps the width positive in a
// very narrow list.
int SidebarDelegate::textWidth() const {
    return std::max(40, list_.viewport()->width() - 2 * (rowInset + contentInset));
}

// A hit's height depends on how its snippet wraps, so the answer holds only for the viewport width
// at the time of the call.
QSize SidebarDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const auto* model = static_cast<const SidebarModel*>(index.model());
    const SidebarRow* row = model->row(index.row());
    if (row == nullptr) return {};
    const int width = list_.viewport()->width();
    switch (row->kind) {
    case SidebarRow::Kind::header: return {width, QFontMetrics(headerFont()).height() + 14};
    case SidebarRow::Kind::note: return {width, QFontMetrics(HistoryStyle::font(12)).height() + 16};
    case SidebarRow::Kind::session: return {width, sessionRowHeight()};
    // The extra 14 is split evenly: paintHit() starts the text 4 + 3 below the top, which leaves 7
    // under it.
    case SidebarRow::Kind::hit: return {width, layOut(*row, textWidth()).height + 2 * rowInset + 6};
    }
    return {};
}

void SidebarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const SidebarModel*>(index.model());
    const SidebarRow* row = model->row(index.row());
    if (row == nullptr) return;
    // The view uses one painter for many rows, so pens, fonts and brushes set here must not leak
    // into the next. The return for a missing row comes before save() to keep the pair balanced.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Headers and notes are not enabled items, so their option carries the
    // disabled colours; they are read in the list's own.
    QPalette palette = option.palette;
    // Changes the local copy only; sessions and hits are painted with the option's own palette.
    palette.setCurrentColorGroup(list_.isActiveWindow() ? QPalette::Active : QPalette::Inactive);
    switch (row->kind) {
    case SidebarRow::Kind::header:
        painter->setFont(headerFont());
        painter->setPen(HistoryStyle::secondary(palette));
        painter->drawText(option.rect.adjusted(rowInset + contentInset, 0, -rowInset, -4),
                          Qt::AlignLeft | Qt::AlignBottom, qstring(row->text));
        break;
    case SidebarRow::Kind::note:
        painter->setFont(HistoryStyle::font(12));
        painter->setPen(HistoryStyle::secondary(palette));
        painter->drawText(option.rect.adjusted(rowInset + contentInset, 0, -rowInset, 0),
                          Qt::AlignLeft | Qt::AlignVCenter, qstring(row->text));
        break;
    case SidebarRow::Kind::session: paintSession(*painter, option, *row->session); break;
    case SidebarRow::Kind::hit: paintHit(*painter, option, *row); break;
    }
    painter->restore();
}

// Used for painting the dot and for its tooltip, so both agree on the place. In a row 260 wide at
// x 0, the area runs from 12 to 247, the text starts at 42 and the room is 247 - 42 - 6 - 6 = 193.
// A title 100 wide puts the dot at 148; one of 300 is held to 193 and puts it at 241, still
// inside.
QRect SidebarDelegate::recordingDot(const QStyleOptionViewItem& option, const SessionRowContent& row) const {
    const QRect area = option.rect.adjusted(rowInset + contentInset, rowInset + 2, -(rowInset + contentInset), 0);
    const int textLeft = area.left() + badgeSide + badgeGap;
    const QFontMetrics metrics(titleFont());
    const int room = area.right() - textLeft - dotSide - 6;
    const int titleWidth = std::min(metrics.horizontalAdvance(qstring(row.title)), room);
    const int middle = area.top() + metrics.height() / 2;
    return QRect(textLeft + titleWidth + 6, middle - dotSide / 2, dotSide, dotSide);
}

void SidebarDelegate::paintSession(QPainter& painter, const QStyleOptionViewItem& option,
                                   const SessionRowContent& row) const {
    const QPalette& palette = option.palette;
    const bool selected = option.state.testFlag(QStyle::State_Selected);
    const QRect frame = option.rect.adjusted(rowInset, 1, -rowInset, -1);
    // Selection wins over hover, so the two fills are never laid on top of each other.
    if (selected) {
        QPainterPath path;
        path.addRoundedRect(frame, 6, 6);
        painter.fillPath(path, palette.color(QPalette::Highlight));
    } else if (option.state.testFlag(QStyle::State_MouseOver)) {
        QPainterPath path;
        path.addRoundedRect(frame, 6, 6);
        QColor hover = palette.color(QPalette::Text);
        hover.setAlphaF(0.05f);
        painter.fillPath(path, hover);
    }
    const QColor primary = selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text);
    QColor secondary = primary;
    secondary.setAlphaF(selected ? 0.8f : 0.55f);

    // The same rectangle as in recordingDot(); the two have to change together or the dot leaves
    // its title.
    const QRect area = option.rect.adjusted(rowInset + contentInset, rowInset + 2, -(rowInset + contentInset), 0);
    // The badge.
    const QRectF badge(area.left(), area.top(), badgeSide, badgeSide);
    QPainterPath shape;
    shape.addRoundedRect(badge, 6, 6);
    // A badge with a letter uses its own colour, or the accent when it has none. Without a letter
    // a terminal glyph stands on a pale fill, which turns translucent white on a selected row.
    if (row.badge.letter) {
        const auto rgb = row.badge.color;
        painter.fillPath(shape, rgb ? QColor::fromRgbF(static_cast<float>(rgb->red), static_cast<float>(rgb->green),
                                                       static_cast<float>(rgb->blue))
                                    : HistoryStyle::accent());
        painter.setPen(Qt::white);
        painter.setFont(HistoryStyle::font(12, QFont::Bold));
        painter.drawText(badge, Qt::AlignCenter, qstring(*row.badge.letter));
    } else {
        QColor fill = palette.color(QPalette::Text);
        fill.setAlphaF(0.08f);
        painter.fillPath(shape, selected ? QColor(255, 255, 255, 60) : fill);
        const QPixmap glyph = HistorySymbols::pixmap("terminal", secondary, 13, painter.device()->devicePixelRatioF());
        // Half of the glyph's 13 on each side of the centre: a badge at x 12 has its centre at 23,
        // so the glyph starts at 16.5.
        painter.drawPixmap(QPointF(badge.center().x() - 6.5, badge.center().y() - 6.5), glyph);
    }
    // Title, recording dot, subtitle.
    const int textLeft = area.left() + badgeSide + badgeGap;
    const QFontMetrics titleMetrics(titleFont());
    const QFontMetrics subtitleMetrics(subtitleFont());
    // A recording row gives up the dot and its gap, the same 12 that recordingDot() subtracts, so
    // an elided title stops short of the dot.
    const int room = area.right() - textLeft - (row.isRecording ? dotSide + 6 : 0);
    painter.setFont(titleFont());
    painter.setPen(primary);
    painter.drawText(QRect(textLeft, area.top(), room, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(qstring(row.title), Qt::ElideRight, room));
    if (row.isRecording) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(HistoryStyle::red());
        painter.drawEllipse(recordingDot(option, row));
    }
    painter.setFont(subtitleFont());
    // Also restores a visible pen after the dot was drawn with none; the subtitle would not show
    // otherwise.
    painter.setPen(secondary);
    const int subtitleTop = area.top() + titleMetrics.height() + 2;
    // The subtitle runs below the dot, so it takes the full width even while recording.
    const int subtitleWidth = area.right() - textLeft;
    painter.drawText(QRect(textLeft, subtitleTop, subtitleWidth, subtitleMetrics.height()),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     subtitleMetrics.elidedText(qstring(row.subtitle), Qt::ElideRight, subtitleWidth));
}

void SidebarDelegate::paintHit(QPainter& painter, const QStyleOptionViewItem& option, const SidebarRow& row) const {
    if (option.state.testFlag(QStyle::State_MouseOver)) {
        QPainterPath path;
        path.addRoundedRect(option.rect.adjusted(rowInset, 1, -rowInset, -1), 6, 6);
        QColor hover = option.palette.color(QPalette::Text);
        hover.setAlphaF(0.05f);
        painter.fillPath(path, hover);
    }
    // Laid out anew for each paint, with the width that sizeHint() used, so the lines fit the
    // height the row was given.
    const SnippetLayout snippet = layOut(row, textWidth());
    painter.setPen(option.palette.color(QPalette::Text));
    snippet.layout->draw(&painter, QPointF(option.rect.left() + rowInset + contentInset, option.rect.top() + rowInset + 3));
}

// Only the dot has a tooltip. Its 6 pixel square is widened by 3 on each side to a 12 pixel
// target. Elsewhere an open tooltip is hidden, and the event counts as handled in both cases, so
// the base class shows none of its own.
bool SidebarDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                const QModelIndex& index) {
    const auto* model = static_cast<const SidebarModel*>(index.model());
    const SidebarRow* row = model->row(index.row());
    if (row != nullptr && row->session && row->session->isRecording &&
        recordingDot(option, *row->session).adjusted(-3, -3, 3, 3).contains(event->pos())) {
        QToolTip::showText(event->globalPos(), "Recording", view);
        return true;
    }
    QToolTip::hideText();
    return true;
}

} // namespace corvane
