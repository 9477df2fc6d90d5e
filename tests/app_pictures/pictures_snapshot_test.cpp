// Pictures of the picture views over the sample history, in light and dark, for a person to
// look at: the viewer, the filmstrip and the enlarged sheet.
#include "app/look/palette.h"
#include "app/model/app_model.h"
#include "app/views/pictures/filmstrip_tile.h"
#include "app/views/pictures/screenshot_zoom_view.h"
#include "app/views/pictures/thumbnail.h"
#include "app/views/pictures/viewer_image.h"
#include "app/views/workspace/history/filmstrip_model.h"
#include "picture_files.h"
#include "support/app/demo_model.h"
#include "support/view_harness.h"

#include <QHoverEvent>
#include <QListView>
#include <QSlider>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace quillory {
namespace {

// Fixture over the demo history. SetUp requires at least four memories because the tests index
// memories[0] through memories[3]. It copies the memories and the store's images folder so each
// test can build picture paths from them.
class PicturesSnapshot : public testing::ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        // An ASSERT inside SetUp ends the test here, before any indexing below can run past the
        // end of the list.
        ASSERT_GE(demo.model().memories().size(), 4u);
        memories = demo.model().memories();
        images = demo.model().store()->images();
    }
    // The picture path is only the folder joined with the memory's filename, with no check that
    // the file exists. The tests rely on this to point a memory at a file that was never written.
    std::filesystem::path urlOf(const Memory& memory) const { return images / memory.filename; }

    testing::DemoModel demo;
    std::vector<Memory> memories;
    std::filesystem::path images;
};

// The viewer in a pane-like frame, so that its edges and the bands beside the picture show.
class Pane : public QWidget {
public:
    // The layout reparents the viewer to this pane, so the pane deletes it. That is why the test
    // can create the viewer with new and never free it.
    explicit Pane(ViewerImage* viewer) {
        setAutoFillBackground(true);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 20, 26, 20);
        column->addWidget(viewer);
    }
};

TEST_F(PicturesSnapshot, Viewer) {
    auto* viewer = new ViewerImage;
    Pane pane(viewer);
    pane.resize(760, 460);
    pane.show();
    // settlePictures waits until no picture job is pending. The shown ID is therefore checked only
    // after the decode has answered.
    viewer->setMemory(memories[0], urlOf(memories[0]), std::nullopt);
    testing::settlePictures();
    ASSERT_EQ(viewer->shownID(), memories[0].id);
    testing::snapshot(&pane, QStringLiteral("viewer"));

    // The next memory selected, its picture not there yet: the previous one dimmed.
    viewer->setMemory(memories[1], urlOf(memories[1]), std::nullopt);
    // There is no settle between selecting the next memory and this check. It relies on the new
    // picture's decode not having answered yet, so the previous picture is still on screen,
    // dimmed.
    ASSERT_TRUE(viewer->isDimmed());
    testing::snapshot(&pane, QStringLiteral("viewer_loading_next"));
    testing::settlePictures();

    // A copy of a real memory whose filename has no file behind it, so the load fails and the
    // viewer reports itself missing.
    Memory gone = memories[2];
    gone.filename = "gone.jpg";
    viewer->setMemory(gone, images / gone.filename, std::nullopt);
    testing::settlePictures();
    ASSERT_TRUE(viewer->isMissing());
    testing::snapshot(&pane, QStringLiteral("viewer_unavailable"));
    pane.resize(420, 300);
    testing::snapshot(&pane, QStringLiteral("viewer_unavailable_narrow"));

    // A picture on disk that this key cannot open: sealed under another.
    const std::optional<Bytes> plain = readFileBytes(urlOf(memories[3]));
    // The demo picture's plain bytes are sealed under testVault(99). The viewer opens them with
    // testVault(), whose default seed is 7. The keys differ, so the expected reason is otherKey
    // rather than missing.
    ASSERT_TRUE(plain);
    testing::PictureFiles files;
    viewer->setMemory(memories[3], files.write("locked.jpg", *plain, testing::testVault(99)), testing::testVault());
    testing::settlePictures();
    ASSERT_EQ(viewer->missingReason(), PictureUnavailable::Reason::otherKey);
    pane.resize(760, 460);
    testing::snapshot(&pane, QStringLiteral("viewer_sealed_elsewhere"));
    pane.resize(420, 300);
    testing::snapshot(&pane, QStringLiteral("viewer_sealed_elsewhere_narrow"));
}

// The list is set up as one row of tiles running left to right, without wrapping or scroll bars,
// 88 pixels high, with a transparent viewport so the frame's background shows between tiles.
TEST_F(PicturesSnapshot, Filmstrip) {
    QWidget frame;
    frame.setAutoFillBackground(true);
    auto* column = new QVBoxLayout(&frame);
    column->setContentsMargins(26, 10, 26, 18);
    auto* list = new QListView;
    list->setFlow(QListView::LeftToRight);
    list->setWrapping(false);
    list->setUniformItemSizes(true);
    list->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->setFrameShape(QFrame::NoFrame);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setSpacing(2);
    list->setFixedHeight(88);
    list->viewport()->setAutoFillBackground(false);
    // The model and the delegate are both parented to the list, so they are deleted with it.
    auto* model = new FilmstripModel(list);
    auto* tiles = new FilmstripTile(list);
    list->setItemDelegate(tiles);
    list->setModel(model);
    model->setMemories(demo.model().chronological());
    tiles->setPictures(images, std::nullopt);
    tiles->setShowsSeconds(true);
    model->setSelectedID(memories[3].id);
    column->addWidget(list);
    frame.resize(760, 116);
    frame.show();

    // Processing events lays the list out and paints it before any decode has answered, so this
    // snapshot shows the tiles still loading.
    QApplication::processEvents();
    testing::snapshot(&frame, QStringLiteral("filmstrip_loading"));
    testing::settlePictures();
    // The pointer over the second tile.
    const QPoint at = list->visualRect(model->index(1)).center();
    // A synthetic hover at the centre of the second tile. The local position is in viewport
    // coordinates and the global one is mapped from it.
    QHoverEvent hover(QEvent::HoverMove, at, list->viewport()->mapToGlobal(at), at);
    QApplication::sendEvent(list->viewport(), &hover);
    testing::snapshot(&frame, QStringLiteral("filmstrip"));
    tiles->setShowsSeconds(false);
    testing::snapshot(&frame, QStringLiteral("filmstrip_without_seconds"));
}

// Thumbnails in the frames their builders give them: an evidence card's, a session row's and a
// tile's; a missing picture shows the fill; a tall picture in a wide frame shows bands.
TEST_F(PicturesSnapshot, Thumbnails) {
    testing::PictureFiles files;
    QWidget row;
    row.setAutoFillBackground(true);
    auto* line = new QHBoxLayout(&row);
    line->setContentsMargins(20, 20, 20, 20);
    line->setSpacing(16);
    // Six frames: three demo pictures, a drawn 900 by 1600 picture in a 128 by 80 frame, a
    // filename with no file, and no path at all.
    const std::vector<std::pair<std::optional<std::filesystem::path>, QSize>> thumbnails = {
        {urlOf(memories[0]), {128, 80}},
        {urlOf(memories[2]), {116, 72}},
        {urlOf(memories[3]), {104, 62}},
        {files.jpeg("tall.jpg", 900, 1600), {128, 80}},
        {images / "gone.jpg", {116, 72}},
        {std::nullopt, {104, 62}},
    };
    for (const auto& [url, size] : thumbnails) {
        // Each thumbnail is handed to the row's layout, which makes the row own it.
        auto* thumbnail = new Thumbnail(url, std::nullopt);
        thumbnail->setFixedSize(size);
        line->addWidget(thumbnail, 0, Qt::AlignTop);
    }
    row.show();
    testing::settlePictures();
    testing::snapshot(&row, QStringLiteral("thumbnails"));
}

TEST_F(PicturesSnapshot, EnlargedSheet) {
    const Memory& memory = memories[0];
    ScreenshotZoomView sheet(memory, urlOf(memory), std::nullopt);
    sheet.show();
    testing::snapshot(&sheet, QStringLiteral("sheet_loading"), 1);
    testing::settlePictures();
    ASSERT_TRUE(sheet.hasImage());
    testing::snapshot(&sheet, QStringLiteral("sheet_fitted"));
    // A zoom of 1.0 shows the picture at its own size instead of fitted.
    sheet.setZoom(1.0);
    testing::snapshot(&sheet, QStringLiteral("sheet_own_size"));

    Memory gone = memory;
    gone.filename = "gone.jpg";
    // The file is never written, so the sheet ends in its unavailable state instead of showing a
    // picture.
    ScreenshotZoomView missing(gone, images / gone.filename, std::nullopt);
    missing.show();
    testing::settlePictures();
    ASSERT_TRUE(missing.isUnavailable());
    testing::snapshot(&missing, QStringLiteral("sheet_unavailable"));
}

}  // namespace
}  // namespace quillory
