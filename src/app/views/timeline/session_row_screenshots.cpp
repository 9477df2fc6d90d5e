/*
 * Shows a stretch's screenshots in one of two layouts. Collapsed, placeStrip fills one line with
 * as many thumbnails as fit, sampled across the stretch when they do not all fit, and puts a
 * show-all tile in the last place. Expanded, placeGrid lays every screenshot out in columns,
 * building only the cells near the band on screen once one is set, with Show fewer underneath. The
 * tile and Show fewer only emit expansionRequested; the state arrives back through setExpanded.
 * picture() makes the thumbnails and SessionLook::discard drops them, and each one reads from the
 * shared ThumbnailCache only when painted.
 */
#include "app/views/timeline/session_row_screenshots.h"

#include "app/look/fonts.h"
#include "app/look/formats.h"
#include "app/look/hover_fill.h"
#include "app/look/palette.h"
#include "app/look/shapes.h"
#include "app/look/symbols.h"
#include "app/look/tabular_digits.h"
#include "app/model/app_model.h"
#include "app/views/pictures/stored_picture.h"
#include "app/views/pictures/thumbnail.h"
#include "app/views/pictures/thumbnail_cache.h"
#include "app/views/timeline/session_look.h"
#include "core/store/history_store.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace quillory {
namespace {

// The margin each thumbnail keeps around its picture; the layouts subtract it from the width and
// offset positions by it.
constexpr int ringRoom = SessionThumbnail::ringRoom;
// Grid cells this far beyond the band on screen are built ahead; twice as far they go.
constexpr int buildAhead = 320;

// "Show fewer": accent text in the caption style.
class ShowFewerButton : public SessionButton {
public:
    ShowFewerButton(std::function<void()> action, QWidget* parent)
        : SessionButton(SessionRowScreenshots::tr("Go back to five screenshots from across this stretch"),
                        SessionRowScreenshots::tr("Show fewer"), std::move(action), parent) {
        setFont(SessionLook::captionFont());
        setText(SessionRowScreenshots::tr("Show fewer"));
    }

    // The text's advance rounded up, plus a little slack, so the button is no wider than its
    // words; showFewerHeight uses the same line height plus 4.
    QSize sizeHint() const override {
        return QSize(static_cast<int>(std::ceil(QFontMetricsF(font()).horizontalAdvance(text()))) + 2,
                     SessionLook::lineHeight(font()) + 4);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setOpacity(faceOpacity());
        painter.setPen(Palette::accent());
        painter.drawText(QRectF(rect()), Qt::AlignLeft | Qt::AlignVCenter, text());
        paintFocusRing(painter, continuousRoundedRect(QRectF(rect()).adjusted(-2, 0, 2, 0), 4));
    }
};

}  // namespace

// --- SessionThumbnail ---

SessionThumbnail::SessionThumbnail(Memory memory, bool selected, std::optional<std::filesystem::path> url,
                                   std::optional<ImageVault> vault, std::function<void()> choose, QWidget* parent)
    : SessionButton(help(memory), help(memory), std::move(choose), parent), memory_(std::move(memory)),
      selected_(selected), url_(std::move(url)), vault_(std::move(vault)) {
    setFont(SessionLook::thumbnailTimeFont());
    // Without a file there is no key, nothing is fetched, and paintEvent passes no image.
    if (url_) key_ = ThumbnailCache::key(*url_);
    // A picture decoded for any thumbnail of this file shows here too.
    connect(&ThumbnailCache::shared(), &ThumbnailCache::kept, this, [this](const QString& name) {
        if (name == key_) update();
    });
    // Sized once here, because the layouts only move thumbnails and never resize them.
    resize(sizeHint());
}

void SessionThumbnail::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

// The picture, the gap and one line of time; the strip's height and the grid's row pitch are built
// from it.
int SessionThumbnail::faceHeight() {
    return pictureHeight + timeGap + SessionLook::lineHeight(SessionLook::thumbnailTimeFont());
}

QString SessionThumbnail::timeText() const { return Formats::time(memory_.timestamp); }

QString SessionThumbnail::help(const Memory& memory) {
    return tr("Open %1 at %2").arg(QString::fromStdString(memory.appName), Formats::time(memory.timestamp));
}

QSize SessionThumbnail::sizeHint() const { return QSize(pictureWidth + 2 * ringRoom, faceHeight() + 2 * ringRoom); }

void SessionThumbnail::enterEvent(QEnterEvent* event) {
    hovering_ = true;
    update();
    SessionButton::enterEvent(event);
}

void SessionThumbnail::leaveEvent(QEvent* event) {
    hovering_ = false;
    update();
    SessionButton::leaveEvent(event);
}

void SessionThumbnail::paintEvent(QPaintEvent*) {
    // Read only once painted: a thumbnail off screen costs no file read.
    std::optional<QImage> image;
    // Asks the cache first and fetches only when the picture is neither cached nor already in
    // flight, so repeated paints during a decode start no second read; the kept signal then brings
    // the repaint that shows it.
    if (url_) {
        ThumbnailCache& cache = ThumbnailCache::shared();
        image = cache.image(key_);
        if (!image && !cache.isFetching(key_)) cache.fetch(*url_, vault_);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(faceOpacity());
    const QRectF picture(ringRoom, ringRoom, pictureWidth, pictureHeight);
    const QPainterPath shape = continuousRoundedRect(picture, cornerRadius);
    // Saved and restored so that the border and the time text below are drawn without the
    // picture's clip.
    painter.save();
    painter.setClipPath(shape);
    Thumbnail::paint(painter, picture, image);
    painter.restore();
    if (selected_ || hovering_) {
        painter.setPen(QPen(selected_ ? Palette::accent() : Palette::edge(), selected_ ? 2 : 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);
    }

    painter.setFont(font());
    // Under the pointer the time takes the label colour: readable on light and dark cards.
    painter.setPen(selected_ ? Palette::accent() : hovering_ ? Palette::primary() : Palette::secondary());
    const QRectF time(picture.left(), picture.bottom() + timeGap, pictureWidth,
                      SessionLook::lineHeight(SessionLook::thumbnailTimeFont()));
    TabularDigits::draw(painter, time, Qt::AlignLeft | Qt::AlignVCenter, timeText());
    paintFocusRing(painter, shape);
}

// --- ShowAllTile ---

ShowAllTile::ShowAllTile(std::int64_t count, std::function<void()> expand, QWidget* parent)
    : SessionButton({}, {}, std::move(expand), parent), count_(-1) {
    // count_ starts at -1, which no screenshot count matches, so the setCount call below always
    // sets the help text.
    setFont(SessionLook::tileFont());
    hoverFill(this, SessionThumbnail::cornerRadius);
    setCount(count);
    resize(sizeHint());
}

void ShowAllTile::setCount(std::int64_t count) {
    if (count == count_) return;
    count_ = count;
    setHelp(tr("Every screenshot in this stretch, without leaving the timeline"),
            tr("Show all %1 screenshots in this stretch").arg(Formats::count(count)));
    update();
}

QString ShowAllTile::label() const { return tr("All %1").arg(count_); }

QSize ShowAllTile::sizeHint() const { return QSize(SessionThumbnail::pictureWidth, SessionThumbnail::pictureHeight); }

void ShowAllTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(faceOpacity());
    const QPainterPath shape = continuousRoundedRect(QRectF(rect()), SessionThumbnail::cornerRadius);
    painter.fillPath(shape, Palette::raised());

    const int symbol = Fonts::symbolSize(Fonts::system(15));
    const int line = SessionLook::lineHeight(font());
    constexpr int gap = 3;
    // Centres the symbol, a 3-pixel gap and the label as one block. Example: a 100-high tile with
    // a 20 symbol and a 14 line starts at (100 − 37) / 2 = 31.5.
    const qreal top = (height() - (symbol + gap + line)) / 2.0;
    Symbols::paint(painter, QRectF(0, top, width(), symbol), QStringLiteral("square.grid.2x2"), symbol,
                   Palette::secondary());
    painter.setFont(font());
    painter.setPen(Palette::secondary());
    TabularDigits::draw(painter, QRectF(0, top + symbol + gap, width(), line), Qt::AlignHCenter | Qt::AlignVCenter,
                        label());
    paintFocusRing(painter, shape);
}

// --- SessionRowScreenshots ---

SessionRowScreenshots::SessionRowScreenshots(const Session& session, AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), memories_(session.memories),
      tile_(new ShowAllTile(session.count(), [this] { Q_EMIT expansionRequested(true); }, this)),
      showFewer_(new ShowFewerButton([this] { Q_EMIT expansionRequested(false); }, this)) {
    // The tile and Show fewer live as long as this widget and are only moved, shown and hidden;
    // the thumbnails are rebuilt around them.
    connect(&model_, &AppModel::selectedIDChanged, this, &SessionRowScreenshots::followSelection);
    rebuild();
}

void SessionRowScreenshots::setSession(const Session& session) {
    // Compares ids only, and the four-iterator std::equal also fails on a different length. When
    // the same screenshots come back, the built thumbnails stay, while the stored memories and the
    // tile's count still take the new values.
    const bool same = std::equal(memories_.begin(), memories_.end(), session.memories.begin(), session.memories.end(),
                                 [](const Memory& a, const Memory& b) { return a.id == b.id; });
    memories_ = session.memories;
    tile_->setCount(session.count());
    if (!same) rebuild();
}

void SessionRowScreenshots::setExpanded(bool expanded) {
    if (expanded == expanded_) return;
    expanded_ = expanded;
    // A change of layout drops every thumbnail, since the strip and the grid share none.
    rebuild();
}

void SessionRowScreenshots::setVisibleBand(std::optional<std::pair<int, int>> band) {
    band_ = band;
    // Only the grid depends on the band; a collapsed strip is always built in full.
    if (expanded_) placeGrid();
}

SessionRowScreenshots::Strip SessionRowScreenshots::strip(const std::vector<Memory>& memories, int width) {
    // n pictures need n·pictureWidth + (n−1)·spacing, hence the spacing added to the width. There
    // is at least one place even when nothing fits.
    const int places = std::max(1, (width + spacing) / (SessionThumbnail::pictureWidth + spacing));
    const auto count = static_cast<int>(memories.size());
    // No tile is needed when the stretch has no more screenshots than both the sample size and the
    // places.
    if (count <= std::min(sampled, places)) return {memories, false};
    // The tile takes one place; the screenshots beside it are spread over the whole stretch.
    const int shown = std::max(1, std::min(sampled, places - 1));
    if (shown == 1) return {{memories.front()}, true};
    return {DaySessions::sample(memories, shown), true};
}

SessionRowScreenshots::Grid SessionRowScreenshots::grid(int width) {
    // Takes as many columns as the narrowest width allows, then shares the width left after the
    // gaps equally. The clamp caps the share at widestColumn on a wide row and raises it to
    // narrowestColumn when even one column does not fit.
    const int columns = std::max(1, (width + spacing) / (narrowestColumn + spacing));
    const int share = (width - spacing * (columns - 1)) / columns;
    return {columns, std::clamp(share, narrowestColumn, widestColumn)};
}

int SessionRowScreenshots::showFewerHeight() { return SessionLook::lineHeight(SessionLook::captionFont()) + 4; }

int SessionRowScreenshots::heightFor(std::int64_t count, int width, bool expanded) {
    const int cell = SessionThumbnail::faceHeight();
    if (!expanded) return cell;
    const Grid layout = grid(width);
    // Rounds up and counts at least one row, so an empty stretch still gets a row's height.
    // Example: 23 screenshots in 4 columns make 6 rows, 6 cells + 5 spacings + partSpacing + the
    // Show fewer line.
    const auto rows = static_cast<int>((std::max<std::int64_t>(count, 1) + layout.columns - 1) / layout.columns);
    return rows * cell + (rows - 1) * spacing + partSpacing + showFewerHeight();
}

SessionThumbnail* SessionRowScreenshots::picture(const Memory& memory) {
    const bool selected = model_.selectedID() == memory.id;
    // Captures only the model's address and the id. Choosing selects the screenshot and switches
    // to the moments lens.
    auto choose = [model = &model_, id = memory.id] {
        model->setSelectedID(id);
        model->setLens(Lens::moments);
    };
    const auto folder = model_.store() ? std::optional(model_.store()->images()) : std::nullopt;
    auto* thumbnail = new SessionThumbnail(memory, selected, StoredPicture::url(folder, memory.filename), model_.vault(),
                                           std::move(choose), this);
    // A child created under a parent that is already visible starts hidden, so it is shown here.
    thumbnail->show();
    return thumbnail;
}

// The strip's thumbnails first, then whichever grid cells are built; followSelection walks this
// list.
QList<SessionThumbnail*> SessionRowScreenshots::thumbnails() const {
    QList<SessionThumbnail*> built;
    for (SessionThumbnail* thumbnail : strip_) built << thumbnail;
    for (const auto& [index, cell] : cells_) built << cell;
    return built;
}

void SessionRowScreenshots::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (expanded_) {
        // Another number of columns moves every cell.
        if (event->oldSize().width() != event->size().width()) {
            for (const auto& [index, cell] : cells_) SessionLook::discard(cell);
            cells_.clear();
        }
        // A change of height alone keeps the cells and only reconsiders which rows to build.
        placeGrid();
    } else {
        placeStrip();
    }
}

void SessionRowScreenshots::rebuild() {
    // Drops every thumbnail of both layouts. The tile stays hidden until placeStrip decides, and
    // Show fewer shows only when expanded.
    for (SessionThumbnail* thumbnail : strip_) SessionLook::discard(thumbnail);
    strip_.clear();
    for (const auto& [index, cell] : cells_) SessionLook::discard(cell);
    cells_.clear();
    tile_->setVisible(false);
    showFewer_->setVisible(expanded_);
    if (expanded_) placeGrid();
    else placeStrip();
}

void SessionRowScreenshots::placeStrip() {
    const int width = this->width() - 2 * ringRoom;
    const Strip shown = strip(memories_, width);
    // Nothing is rebuilt while the sampled ids match those already built, so a resize that keeps
    // the same places only moves thumbnails.
    const bool same = std::equal(strip_.begin(), strip_.end(), shown.memories.begin(), shown.memories.end(),
                                 [](const SessionThumbnail* built, const Memory& memory) {
                                     return built->memory().id == memory.id;
                                 });
    if (!same) {
        for (SessionThumbnail* thumbnail : strip_) SessionLook::discard(thumbnail);
        strip_.clear();
        for (const Memory& memory : shown.memories) strip_.push_back(picture(memory));
    }
    // x tracks each picture's left edge, and a thumbnail goes ringRoom to its left so its picture
    // lands on x. Example: the first thumbnail at 0 puts its picture at ringRoom, and the next
    // picture lies pictureWidth + spacing further on.
    int x = ringRoom;
    for (SessionThumbnail* thumbnail : strip_) {
        thumbnail->move(x - ringRoom, 0);
        x += SessionThumbnail::pictureWidth + spacing;
    }
    // The tile has no ring margin of its own, so it goes straight at the next picture position,
    // ringRoom from the top like the pictures.
    tile_->move(x, ringRoom);
    tile_->setVisible(shown.tile);
}

void SessionRowScreenshots::placeGrid() {
    const int width = this->width() - 2 * ringRoom;
    const Grid layout = grid(width);
    const int cell = SessionThumbnail::faceHeight();
    const int pitch = cell + spacing;
    const auto count = static_cast<int>(memories_.size());
    // Rows round up; zero screenshots give zero rows, and the build loop below does not run.
    const int rows = (count + layout.columns - 1) / layout.columns;

    int firstRow = 0, lastRow = rows - 1;
    int keepFirst = 0, keepLast = rows - 1;
    if (band_) {
        // Turns a y of the band, pushed on or back by `ahead`, into a row clamped to 0…rows.
        // Building reaches buildAhead past the band and keeping reaches twice that, so scrolling
        // back a little finds its cells still built.
        const auto rowAt = [&](int y, int ahead) { return std::clamp((y - ringRoom + ahead) / pitch, 0, rows); };
        firstRow = rowAt(band_->first, -buildAhead);
        lastRow = std::min(rows - 1, rowAt(band_->second, buildAhead));
        keepFirst = rowAt(band_->first, -2 * buildAhead);
        keepLast = std::min(rows - 1, rowAt(band_->second, 2 * buildAhead));
    }
    // Cells outside the keep range go; those between the build and keep ranges stay but are not
    // built anew.
    for (auto it = cells_.begin(); it != cells_.end();) {
        const int row = static_cast<int>(it->first) / layout.columns;
        if (row < keepFirst || row > keepLast) {
            SessionLook::discard(it->second);
            it = cells_.erase(it);
        } else {
            ++it;
        }
    }
    // Centres the fixed-width picture in its wider column.
    const int inset = (layout.columnWidth - SessionThumbnail::pictureWidth) / 2;
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            const int index = row * layout.columns + column;
            if (index >= count) break;
            auto found = cells_.find(static_cast<std::size_t>(index));
            if (found == cells_.end()) {
                found = cells_.emplace(static_cast<std::size_t>(index), picture(memories_[static_cast<std::size_t>(index)]))
                            .first;
            }
            // Positions start at 0; each cell's own ringRoom then puts its picture ringRoom
            // further in.
            found->second->move(column * (layout.columnWidth + spacing) + inset, row * pitch);
        }
    }
    // Show fewer sits partSpacing below the last row; with no rows there is no trailing spacing to
    // count.
    const int gridHeight = rows * cell + std::max(0, rows - 1) * spacing;
    showFewer_->resize(showFewer_->sizeHint());
    showFewer_->move(ringRoom, ringRoom + gridHeight + partSpacing);
}

void SessionRowScreenshots::followSelection() {
    const std::optional<std::string>& selected = model_.selectedID();
    // An empty selection matches no thumbnail, so every one is cleared.
    for (SessionThumbnail* thumbnail : thumbnails()) thumbnail->setSelected(selected == thumbnail->memory().id);
}

}  // namespace quillory
