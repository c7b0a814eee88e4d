/*
 * Lays out a calibration protocol and paints it onto A4 pages through a QPainter. ProtocolLayout
 * turns the protocol's text into a list of Blocks. Each block is measured up front at the device's
 * resolution and holds a lambda that paints it at a given top. PaintProtocol passes the block
 * heights to report::PlaceOnPages to find each block's page and offset, then paints page by page
 * with a footer that shows the page count. The lambdas keep the measured lines by value but reach
 * the layout's members through `this`, so the layout must outlive the painting; the device's size
 * is read inside PaintProtocol, so SetUpProtocolPage has to run first for its margins to count.
 */
#include "report/ProtocolPainter.h"

#include "chart/AutoChart.h"
#include "chart/CalibrationChart.h"
#include "platform/gui/Surface.h"
#include "report/ColumnWidths.h"
#include "report/Pagination.h"
#include "report/TextLines.h"

#include <QFont>
#include <QFontMetricsF>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPen>

#include <algorithm>
#include <functional>
#include <numeric>
#include <vector>

namespace {

using core::ProtocolColumn;
using core::ProtocolField;
using core::ProtocolText;
using report::CellLines;
using report::DrawLines;
using report::Font;
using report::Printable;
using report::Q;
using report::WidestWord;
using report::Wrap;

// Points to inches and millimetres to inches; Units uses both to reach device pixels.
constexpr double kPointsPerInch = 72;
constexpr double kMillimetresPerInch = 25.4;

// Page (millimetres).
constexpr double kMarginLeft = 20, kMarginRight = 15, kMarginTop = 15, kMarginBottom = 15;
// Height of the chart itself in millimetres; its heading comes on top of this.
constexpr double kChartHeight = 72;
// Millimetres; each line is cut to what is left of the width, and the lines stop once no room
// remains.
constexpr double kSignatureWidths[] = {40, 60, 35};  // the lines for signature, name and date

// Type (points).
constexpr double kLabSize = 11;
constexpr double kTitleSize = 15;
constexpr double kHeadingSize = 10;
constexpr double kTextSize = 9.5;
constexpr double kVerdictSize = 11;
constexpr double kFooterSize = 8;
constexpr double kTableSize = 7.5;
// The table shrinks down to this size while trying to keep every name on one line; below it, names
// may wrap.
constexpr double kSmallestUnwrappedTableSize = 6.5;
// Floor of the wrapping search; if no size down to here fits, the table falls back to equal
// columns at this size.
constexpr double kSmallestTableSize = 5;
constexpr double kTableSizeStep = 0.5;
constexpr double kCaptionSize = 6.5;

// Spacing (points).
constexpr double kBlockGap = 9;
constexpr double kHeadingGap = 3;
constexpr double kFieldGap = 10;   // between a label and its value
constexpr double kCellPadding = 2;
// Added to every column's width, because a text layout may measure slightly wider than
// QFontMetricsF does.
constexpr double kMeasuringSlack = 0.5;
constexpr double kRule = 0.5;      // lines of the table and the signatures
constexpr double kSignatureRowHeight = 26;
// Points; a wrapping column is at least this wide, and its longest word can widen it to at most
// three times this.
constexpr double kMinimumWrappingColumn = 30;

constexpr int kCellLines = 3;  // a name longer than this many lines ends in an ellipsis
constexpr int kFieldLines = 3;
constexpr int kProblemLines = 4;  // the same for a reason of the verdict

constexpr QRgb kAcceptedColour = qRgb(0, 128, 0);
constexpr QRgb kRefusedColour = qRgb(200, 0, 0);
constexpr QRgb kWarningColour = qRgb(170, 85, 0);

// Lengths on the device: the painter draws in device pixels.
class Units {
public:
    // Both conversions use the vertical logical DPI; at 300 dpi, Pt(9) gives 37.5 pixels and
    // Mm(25.4) gives 300.
    explicit Units(const QPaintDevice& device) : dpi_(device.logicalDpiY()) {}
    double Pt(double points) const { return points * dpi_ / kPointsPerInch; }
    double Mm(double millimetres) const { return millimetres * dpi_ / kMillimetresPerInch; }
    int Dpi() const { return dpi_; }

private:
    int dpi_;
};

// A part of the page that stays together: its height, how it paints itself at a given top, and
// whether the space between blocks follows it (not within a list).
struct Block {
    // Device pixels, the same unit as the page room PaintProtocol computes.
    double height = 0;
    std::function<void(QPainter&, double top)> paint;
    // Passed as it stands to the pagination; Blocks clears it between the items of the problem
    // list.
    bool gapAfter = true;
};

class ProtocolLayout {
public:
    // The width is read once from the device, and the protocol's text is built once here for every
    // block and the footer.
    ProtocolLayout(QPaintDevice& device, const core::Protocol& protocol)
        : device_(device), units_(device), width_(device.width()), protocol_(protocol),
          text_(core::DescribeProtocol(protocol)) {}

    // The blocks keep a fixed order, which is also their order on the pages.
    std::vector<Block> Blocks() {
        std::vector<Block> blocks;
        blocks.push_back(Header());
        blocks.push_back(Fields({}, AboutAndMethod()));
        blocks.push_back(Fields(text_.inputsHeading, text_.inputs));
        blocks.push_back(Table());
        blocks.push_back(Results());
        // The problems one by one, so that a long list continues on the next page.
        for (const std::string& problem : text_.problems) {
            // Clears the gap after the results and after every problem but the last, so the list
            // hangs together and only its last item keeps the gap before the chart.
            blocks.back().gapAfter = false;
            blocks.push_back(Problem(problem));
        }
        blocks.push_back(Chart());
        blocks.push_back(Signatures());
        return blocks;
    }

    // Taken from each page's height before pagination: one block gap plus one footer line.
    double FooterHeight() const { return units_.Pt(kBlockGap) + QFontMetricsF(Font(kFooterSize), &device_).height(); }

    void PaintFooter(QPainter& painter, int page, int pages, double pageHeight) const {
        const QFont font = Font(kFooterSize);
        // The footer sits on the page's last line, inside the room FooterHeight took from the
        // content.
        const double top = pageHeight - QFontMetricsF(font, &device_).height();
        painter.setPen(Qt::black);
        // Title and first field on the left, page numbers on the right of the same line;
        // `text_.about` must hold at least one field, as front() is read.
        DrawLines(painter, {Q(text_.title + ", " + text_.about.front().value)}, font, 0, top, width_);
        DrawLines(painter, {Q(core::PageFooter(page, pages))}, font, 0, top, width_, Qt::AlignRight);
    }

private:
    // lineSpacing includes the leading between lines, so stacked lines do not touch.
    double LineHeight(const QFont& font) const { return QFontMetricsF(font, &device_).lineSpacing(); }

    std::vector<ProtocolField> AboutAndMethod() const {
        std::vector<ProtocolField> fields = text_.about;
        fields.insert(fields.end(), text_.method.begin(), text_.method.end());
        return fields;
    }

    // The optional lab name, title and determination, each centred and wrapped to at most
    // kFieldLines lines, then a rule across the page.
    Block Header() const {
        struct Line {
            QString text;
            QFont font;
        };
        std::vector<Line> lines;
        if (!text_.lab.empty()) lines.push_back({Printable(text_.lab), Font(kLabSize, true)});
        lines.push_back({Q(text_.title), Font(kTitleSize, true)});
        lines.push_back({Q(text_.determination), Font(kTextSize)});
        std::vector<std::pair<QStringList, QFont>> wrapped;
        double height = 0;
        for (const Line& line : lines) {
            QStringList parts = Wrap(line.text, line.font, &device_, width_, kFieldLines);
            height += parts.size() * LineHeight(line.font);
            wrapped.emplace_back(std::move(parts), line.font);
        }
        // Space under the text; the rule is drawn in its middle.
        const double rule = units_.Pt(kHeadingGap);
        return {height + rule, [this, wrapped, height](QPainter& painter, double top) {
                    painter.setPen(Qt::black);
                    double y = top;
                    for (const auto& [parts, font] : wrapped) {
                        DrawLines(painter, parts, font, 0, y, width_, Qt::AlignHCenter);
                        y += parts.size() * LineHeight(font);
                    }
                    painter.setPen(QPen(Qt::black, units_.Pt(kRule)));
                    painter.drawLine(QPointF(0, top + height + units_.Pt(kHeadingGap) / 2),
                                     QPointF(width_, top + height + units_.Pt(kHeadingGap) / 2));
                }};
    }

    // A heading over a block's content, or nothing for an empty heading: its height and painter.
    std::pair<double, std::function<void(QPainter&, double)>> Heading(const std::string& heading) const {
        // An empty heading adds no height and paints nothing, so the block's content starts at its
        // top.
        if (heading.empty()) return {0, [](QPainter&, double) {}};
        const QFont font = Font(kHeadingSize, true);
        const QString text = Q(heading);
        // The heading's height includes the gap under it, and content is placed after that sum.
        return {LineHeight(font) + units_.Pt(kHeadingGap), [this, font, text](QPainter& painter, double top) {
                    painter.setPen(Qt::black);
                    DrawLines(painter, {text}, font, 0, top, width_);
                }};
    }

    // "label   value" lines; a value too long for its room wraps below itself.
    Block Fields(const std::string& heading, const std::vector<ProtocolField>& fields) const {
        const QFont font = Font(kTextSize);
        const QFontMetricsF metrics(font, &device_);
        double labelWidth = 0;
        for (const ProtocolField& field : fields) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(Q(field.label)));
        // The label column is as wide as the widest label but at most 45% of the width; on a
        // 700-pixel page, labels wider than 315 pixels wrap.
        labelWidth = std::min(labelWidth, width_ * 0.45);
        const double valueLeft = labelWidth + units_.Pt(kFieldGap);
        const double valueWidth = width_ - valueLeft;
        struct Row {
            QStringList label, value;
        };
        std::vector<Row> rows;
        for (const ProtocolField& field : fields)
            rows.push_back({Wrap(Q(field.label), font, &device_, labelWidth, kFieldLines),
                            Wrap(Printable(field.value), font, &device_, valueWidth, kFieldLines)});
        // Named copies, not a structured binding: the lambdas below capture them (clang 14 cannot).
        const auto headingBlock = Heading(heading);
        const double headingHeight = headingBlock.first;
        const auto paintHeading = headingBlock.second;
        double height = headingHeight;
        // Each row is as tall as the longer of its wrapped label and value, and the painter
        // advances by the same amount.
        for (const Row& row : rows) height += std::max(row.label.size(), row.value.size()) * metrics.lineSpacing();
        // Copies rows, fonts, metrics and widths, so later changes to the layout do not reach
        // them.
        return {height, [=](QPainter& painter, double top) {
                    paintHeading(painter, top);
                    painter.setPen(Qt::black);
                    double y = top + headingHeight;
                    for (const Row& row : rows) {
                        DrawLines(painter, row.label, font, 0, y, labelWidth);
                        DrawLines(painter, row.value, font, valueLeft, y, valueWidth);
                        y += std::max(row.label.size(), row.value.size()) * metrics.lineSpacing();
                    }
                }};
    }

    // The column widths of the level table at `font`, or nothing when even the narrowest
    // wrapping columns leave no room, or when `unwrapped` asks for room for every name on one
    // line and there is not.
    std::optional<std::vector<double>> ColumnWidths(const QFont& font, const QFont& headerFont, const QFont& codeFont,
                                                    bool unwrapped) const {
        const QFontMetricsF cell(font, &device_), header(headerFont, &device_), code(codeFont, &device_);
        // A hair more than the text: a layout may measure a little wider than the metrics.
        const double padding = 2 * units_.Pt(kCellPadding) + units_.Pt(kMeasuringSlack);
        std::vector<report::ColumnNeed> needs;
        for (std::size_t c = 0; c < text_.columns.size(); ++c) {
            const ProtocolColumn& column = text_.columns[c];
            // Code columns are measured in the code font, which the table also paints them in.
            const QFontMetricsF& metrics = column.kind == ProtocolColumn::Kind::Code ? code : cell;
            double widest = 0;
            // The widest single line of any cell in this column.
            for (const auto& row : text_.rows)
                for (const QString& line : CellLines(row[c]))
                    widest = std::max(widest, metrics.horizontalAdvance(line));
            // Headers may wrap, so only their widest word sets a floor.
            const double headerWord = WidestWord(Q(column.header), header);
            report::ColumnNeed need;
            if (column.kind == ProtocolColumn::Kind::Wrapping) {
                double widestWord = 0;
                for (const auto& row : text_.rows) widestWord = std::max(widestWord, WidestWord(Printable(row[c]), cell));
                // At least the header's widest word and 30 pt; a long word in the cells raises the
                // floor only up to 90 pt.
                need.minimum = std::max({headerWord, units_.Pt(kMinimumWrappingColumn), std::min(widestWord, units_.Pt(3 * kMinimumWrappingColumn))}) + padding;
                need.natural = std::max({widest, header.horizontalAdvance(Q(column.header))}) + padding;
                // Keeps natural ≥ minimum, which a short cell text with a long header word could
                // otherwise break.
                need.natural = std::max(need.natural, need.minimum);
                need.wraps = true;
            } else {
                // Columns that do not wrap need their widest line, so for them minimum and natural
                // are the same.
                need.minimum = need.natural = std::max(widest, headerWord) + padding;
            }
            needs.push_back(need);
        }
        // The solver returns nothing when the minimums do not fit `width_`, and with `unwrapped`
        // also when the naturals do not fit.
        return report::SolveColumnWidths(needs, width_, unwrapped);
    }

    Block Table() const {
        // The largest type at which the names need not wrap, down to a size that still reads
        // well; else the largest at which the table fits the width at all.
        const auto widthsAt = [this](double points, bool unwrapped) {
            // Regular cells, bold header and code font, all at the same size.
            return ColumnWidths(Font(points), Font(points, true), Font(points, false, true), unwrapped);
        };
        double size = kTableSize;
        std::optional<std::vector<double>> widths;
        // Steps down while nothing fits; the first size that fits sets `widths`, which ends the
        // loop.
        for (double points = kTableSize; points >= kSmallestUnwrappedTableSize && !widths; points -= kTableSizeStep)
            if ((widths = widthsAt(points, true))) size = points;
        // Runs only when the one-line search found nothing, because `widths` is still empty.
        for (double points = kTableSize; points >= kSmallestTableSize && !widths; points -= kTableSizeStep)
            if ((widths = widthsAt(points, false))) size = points;
        if (!widths) {
            size = kSmallestTableSize;
            // Equal shares of the width, used when even 5 pt does not fit.
            widths = std::vector<double>(text_.columns.size(), width_ / static_cast<double>(text_.columns.size()));
        }
        const QFont font = Font(size), headerFont = Font(size, true), codeFont = Font(size, false, true);
        const double padding = units_.Pt(kCellPadding);
        const double lineHeight = LineHeight(font);
        const std::size_t n = text_.columns.size();

        struct Cell {
            QStringList lines;
            QFont font;
            Qt::Alignment align;
        };
        using Row = std::vector<Cell>;
        std::vector<Row> rows;
        Row header;
        for (std::size_t c = 0; c < n; ++c)
            header.push_back({Wrap(Q(text_.columns[c].header), headerFont, &device_, (*widths)[c] - 2 * padding, kCellLines),
                              headerFont,
                              text_.columns[c].kind == ProtocolColumn::Kind::Number ? Qt::AlignRight : Qt::AlignLeft});
        rows.push_back(header);
        for (const auto& texts : text_.rows) {
            Row row;
            for (std::size_t c = 0; c < n; ++c) {
                const ProtocolColumn::Kind kind = text_.columns[c].kind;
                const QFont& cellFont = kind == ProtocolColumn::Kind::Code ? codeFont : font;
                // Only wrapping columns are wrapped; the others keep their lines, and their solved
                // width already holds the widest line.
                const QStringList lines = kind == ProtocolColumn::Kind::Wrapping
                                              ? Wrap(Printable(texts[c]), cellFont, &device_, (*widths)[c] - 2 * padding, kCellLines)
                                              : CellLines(texts[c]);
                row.push_back({lines, cellFont, kind == ProtocolColumn::Kind::Number ? Qt::AlignRight : Qt::AlignLeft});
            }
            rows.push_back(std::move(row));
        }
        std::vector<double> heights;
        for (const Row& row : rows) {
            // Starts at one, so a row whose cells are all empty still gets one line of height.
            qsizetype lines = 1;
            for (const Cell& cell : row) lines = std::max(lines, cell.lines.size());
            // With a line height of 30 and padding of 8, a three-line row is 3·30 + 16 = 106
            // pixels.
            heights.push_back(lines * lineHeight + 2 * padding);
        }
        // Named copies, not a structured binding: the lambdas below capture them (clang 14 cannot).
        const auto headingBlock = Heading(text_.tableHeading);
        const double headingHeight = headingBlock.first;
        const auto paintHeading = headingBlock.second;
        const double tableHeight = std::accumulate(heights.begin(), heights.end(), 0.0);
        // Row 0 is the header, so level row r uses marks[r - 1]; rowMarks needs an entry for every
        // level row.
        const std::vector<core::LevelMark> marks = text_.rowMarks;
        const std::vector<double> columnWidths = *widths;
        return {headingHeight + tableHeight, [=, this](QPainter& painter, double top) {
                    paintHeading(painter, top);
                    double y = top + headingHeight;
                    for (std::size_t r = 0; r < rows.size(); ++r) {
                        const bool levelRow = r > 0;
                        QColor colour = Qt::black;
                        // Rows marked Problem use the refusal colour and rows marked Warning use
                        // the warning colour; every other row stays black.
                        if (levelRow && marks[r - 1] == core::LevelMark::Problem) colour = QColor(kRefusedColour);
                        if (levelRow && marks[r - 1] == core::LevelMark::Warning) colour = QColor(kWarningColour);
                        double x = 0;
                        for (std::size_t c = 0; c < n; ++c) {
                            const Cell& cell = rows[r][c];
                            painter.setPen(colour);
                            DrawLines(painter, cell.lines, cell.font, x + padding, y + padding,
                                      columnWidths[c] - 2 * padding, cell.align);
                            x += columnWidths[c];
                        }
                        y += heights[r];
                    }
                    // The grid.
                    painter.setPen(QPen(Qt::black, units_.Pt(kRule)));
                    // The rules span the sum of the column widths, which can fall short of the
                    // page width.
                    const double tableWidth = std::accumulate(columnWidths.begin(), columnWidths.end(), 0.0);
                    double ruleY = top + headingHeight;
                    painter.drawLine(QPointF(0, ruleY), QPointF(tableWidth, ruleY));
                    // One rule under each row, after the one above the header.
                    for (const double h : heights) {
                        ruleY += h;
                        painter.drawLine(QPointF(0, ruleY), QPointF(tableWidth, ruleY));
                    }
                    double ruleX = 0;
                    // A left edge, then a rule after each column.
                    painter.drawLine(QPointF(0, top + headingHeight), QPointF(0, ruleY));
                    for (const double w : columnWidths) {
                        ruleX += w;
                        painter.drawLine(QPointF(ruleX, top + headingHeight), QPointF(ruleX, ruleY));
                    }
                }};
    }

    // The figures of the judgement and the verdict under them.
    Block Results() const {
        // The figures are built as an ordinary field block, and its painter is reused below.
        Block figures = Fields(text_.resultsHeading, text_.results);
        const QFont verdictFont = Font(kVerdictSize, true);
        const QStringList verdict = Wrap(Q(text_.verdict), verdictFont, &device_, width_, kFieldLines);
        // Relative to the block's top: the figures' height plus a heading gap.
        const double verdictTop = figures.height + units_.Pt(kHeadingGap);
        // Green when the calibration is accepted, red when it is refused.
        const QColor colour(text_.accepted ? kAcceptedColour : kRefusedColour);
        return {verdictTop + verdict.size() * LineHeight(verdictFont), [=, this](QPainter& painter, double top) {
                    figures.paint(painter, top);
                    painter.setPen(colour);
                    DrawLines(painter, verdict, verdictFont, 0, top + verdictTop, width_);
                }};
    }

    // One reason or remark of the verdict, as an item of a list.
    Block Problem(const std::string& problem) const {
        const QFont font = Font(kTextSize);
        const QString bullet = QStringLiteral("– ");
        // Wrapped lines start at this indent, so they align under the text and not under the dash.
        const double indent = QFontMetricsF(font, &device_).horizontalAdvance(bullet);
        const QStringList lines = Wrap(Printable(problem), font, &device_, width_ - indent, kProblemLines);
        return {lines.size() * LineHeight(font), [=, this](QPainter& painter, double top) {
                    painter.setPen(Qt::black);
                    DrawLines(painter, {bullet}, font, 0, top, indent);
                    DrawLines(painter, lines, font, indent, top, width_ - indent);
                }};
    }

    // The main dialog's chart, drawn by the chart layers through a surface over this painter.
    // It is laid out in pixels of the screen's resolution, as on screen, and scaled to its size
    // on paper.
    Block Chart() const {
        // Named copies, not a structured binding: the lambdas below capture them (clang 14 cannot).
        const auto headingBlock = Heading(text_.chartHeading);
        const double headingHeight = headingBlock.first;
        const auto paintHeading = headingBlock.second;
        // Converted to device pixels; the heading's height comes on top.
        const double height = units_.Mm(kChartHeight);
        return {headingHeight + height, [=, this](QPainter& painter, double top) {
                    paintHeading(painter, top);
                    const int chartDpi = platform::ScreenDpiY();
                    // A 600 dpi printer and a 96 dpi screen give a scale of 6.25, so a 4000-pixel
                    // page width becomes a chart 640 pixels wide.
                    const double scale = static_cast<double>(units_.Dpi()) / chartDpi;
                    const int chartWidth = static_cast<int>(width_ / scale);
                    const int chartHeight = static_cast<int>(height / scale);
                    // A new chart is set up on each paint, from the protocol's current arrays.
                    CAutoChart chart;
                    ConfigureCalibrationChart(chart);
                    chart.buffered = false;  // straight onto the page: vector lines and real text
                    chart.GetSeries(kCalibrationLineSeries)
                        .SetData(protocol_.lineX.data(), protocol_.lineY.data(),
                                 static_cast<int>(std::min(protocol_.lineX.size(), protocol_.lineY.size())));
                    chart.GetSeries(kCalibrationPointSeries)
                        .SetData(protocol_.pointsX.data(), protocol_.pointsY.data(),
                                 static_cast<int>(std::min(protocol_.pointsX.size(), protocol_.pointsY.size())));
                    // Save and restore keep the translation, scale and clip from reaching the
                    // blocks painted after this one.
                    painter.save();
                    painter.translate(0, top + headingHeight);
                    painter.scale(scale, scale);
                    // Set after the scale, so the clip is in chart pixels and matches the
                    // rectangle the chart is drawn into.
                    painter.setClipRect(QRect(0, 0, chartWidth, chartHeight));
                    {
                        // Scoped so the surface is gone before painter.restore() runs.
                        platform::Surface surface(painter);
                        chart.Draw(surface, {0, 0, chartWidth, chartHeight});
                    }
                    painter.restore();
                }};
    }

    // A row per signature block: its name, then lines for the signature, the name and the date
    // with their captions under them; or, for a block signed electronically, its signatures' lines.
    Block Signatures() const {
        const QFont font = Font(kTextSize, true);
        const QFont signedFont = Font(kTextSize);
        const QFont captionFont = Font(kCaptionSize);
        const QFontMetricsF metrics(font, &device_);
        double labelWidth = 0;
        // Widest bold label with no cap, unlike the 45% limit in Fields.
        for (const std::string& label : text_.signatures) labelWidth = std::max(labelWidth, metrics.horizontalAdvance(Q(label)));
        const double gap = units_.Pt(kFieldGap);
        // Clamped at zero when the labels fill the width.
        const double signedWidth = std::max(0.0, width_ - labelWidth - gap);
        std::vector<QStringList> signedLines(text_.signatures.size());
        std::vector<double> rowHeights;
        double height = 0;
        for (std::size_t row = 0; row < text_.signatures.size(); ++row) {
            // `signedBy` may be shorter than `signatures`; the rows without an entry get lines to
            // sign on paper.
            if (row < text_.signedBy.size())
                for (const std::string& line : text_.signedBy[row])
                    signedLines[row] += Wrap(Printable(line), signedFont, &device_, signedWidth, kFieldLines);
            const double signedHeight = signedLines[row].size() * LineHeight(signedFont) + units_.Pt(kHeadingGap);
            // Every row is at least kSignatureRowHeight (26 pt); rows signed electronically grow
            // with their wrapped lines.
            rowHeights.push_back(std::max(units_.Pt(kSignatureRowHeight), signedHeight));
            height += rowHeights.back();
        }
        return {height, [=, this](QPainter& painter, double top) {
                    double y = top;
                    for (std::size_t row = 0; row < text_.signatures.size(); ++row) {
                        const std::string& label = text_.signatures[row];
                        const double rowHeight = rowHeights[row];
                        painter.setPen(Qt::black);
                        // A row with signed lines shows only its label and those lines, with no
                        // rules to sign on.
                        if (!signedLines[row].isEmpty()) {
                            DrawLines(painter, {Q(label)}, font, 0, y, labelWidth);
                            DrawLines(painter, signedLines[row], signedFont, labelWidth + gap, y, signedWidth);
                            y += rowHeight;
                            continue;
                        }
                        // The line sits a little above the row's foot, its caption below it.
                        const double lineY = y + rowHeight - LineHeight(captionFont) - units_.Pt(kHeadingGap);
                        // Lifted by the font's ascent so the label's text rests on the signature
                        // line.
                        DrawLines(painter, {Q(label)}, font, 0, lineY - metrics.ascent(), labelWidth);
                        double x = labelWidth + gap;
                        for (std::size_t i = 0; i < std::size(kSignatureWidths); ++i) {
                            // Each line is cut to the width that is left; once no width remains,
                            // the later lines are skipped.
                            const double w = std::min(units_.Mm(kSignatureWidths[i]), width_ - x);
                            if (w <= 0) break;
                            painter.setPen(QPen(Qt::black, units_.Pt(kRule)));
                            painter.drawLine(QPointF(x, lineY), QPointF(x + w, lineY));
                            // Captions are optional; a line past the end of signatureCaptions is
                            // drawn without one.
                            if (i < text_.signatureCaptions.size()) {
                                painter.setPen(Qt::black);
                                // One point below the rule, centred under it.
                                DrawLines(painter, {Q(text_.signatureCaptions[i])}, captionFont, x, lineY + units_.Pt(1), w,
                                          Qt::AlignHCenter);
                            }
                            x += w + gap;
                        }
                        y += rowHeight;
                    }
                }};
    }

    // Measurements and painting both go through this device; the lambdas reach it, the units and
    // width_ through `this`.
    QPaintDevice& device_;
    Units units_;
    double width_;
    // A reference: the chart lambda reads the protocol's arrays at paint time, so the protocol
    // must outlive painting.
    const core::Protocol& protocol_;
    ProtocolText text_;
};

}  // namespace

void SetUpProtocolPage(QPagedPaintDevice& device) {
    // A4 portrait with margins in millimetres; the device's width and height then measure only the
    // area inside them.
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(kMarginLeft, kMarginTop, kMarginRight, kMarginBottom),
                                     QPageLayout::Millimeter));
}

int PaintProtocol(QPainter& painter, QPagedPaintDevice& device, const core::Protocol& protocol) {
    ProtocolLayout layout(device, protocol);
    const std::vector<Block> blocks = layout.Blocks();
    const double pageHeight = device.height();
    // Height left for blocks on each page once the footer's share is taken off.
    const double room = pageHeight - layout.FooterHeight();
    const double gap = Units(device).Pt(kBlockGap);

    // First pass: which page each block goes on, and where.
    std::vector<report::BlockExtent> extents;
    for (const Block& block : blocks) extents.push_back({block.height, block.gapAfter});
    // Heights, gap flags, room and gap decide each block's page and top; the count of pages has to
    // be known before any footer is painted.
    const report::Pagination pagination = report::PlaceOnPages(extents, room, gap);
    const std::vector<report::PagePlace>& places = pagination.places;
    const int pages = pagination.pages;

    // Second pass: paint, knowing how many pages there are.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Pages are numbered from 1; newPage is called only between pages, as painting starts on the
    // first one.
    for (int p = 1; p <= pages; ++p) {
        if (p > 1) device.newPage();
        for (std::size_t i = 0; i < blocks.size(); ++i)
            if (places[i].page == p) blocks[i].paint(painter, places[i].top);
        layout.PaintFooter(painter, p, pages, pageHeight);
    }
    // The number of pages painted.
    return pages;
}
