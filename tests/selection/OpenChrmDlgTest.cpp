/*
 * Drives the open-chromatogram dialog through its widgets. Each test writes synthetic .stg files
 * into a temporary folder and stores the folder to open under the user's application key. It then
 * runs the dialog modally with Run, whose zero-delay timer acts as the operator once the modal
 * loop is running. The fixture's helpers read the list model's date, sample and title columns,
 * click rows and tree folders with QTest, and step combo boxes with arrow keys, settling after
 * each action so the background scan has finished before the next check. After Run returns, tests
 * check the chosen paths and the values the dialog stored, and the parameterised suite repeats the
 * layout checks for each interface language.
 */
#include "selection/OpenChrmDlg.h"

#include "platform/XTPRegistryManager.h"
#include "platform/Registry.h"
#include "platform/gui/DialogTemplate.h"
#include "resources/Resource.h"
#include "selection/DirTreeCtrl.h"
#include "support/DialogLanguage.h"
#include "support/MixedFolder.h"
#include "support/ScrollBarParts.h"
#include "support/SettingsHome.h"
#include "support/StgBuilder.h"
#include "support/TempDir.h"
#include "support/TimeZone.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <QScrollBar>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <functional>
#include <future>
#include <optional>

#include <gtest/gtest.h>

namespace {

using namespace resources;
namespace gui = platform::gui;

// 2023-11-15 12:00:00 UTC: noon, so the local date is the 15th in every time zone a lab is in.
constexpr std::int64_t kNoon = 1700049600;

using Rows = std::vector<std::vector<std::string>>;

struct Chrm {
    const char* name;
    std::int64_t time = kNoon;
    const char* sample = "";
    const char* method = "";
    const char* site = "";
    const char* point = "";
    int isCalibration = 0;
};

class OpenChrmDlgTest : public ::testing::Test {
protected:
    // folder is initialised from data, which is declared before it and so already exists; every
    // Write without a target folder uses this runs folder.
    OpenChrmDlgTest() : folder(data.MakeFolder("runs")) {}

    // Only the passport is filled from c; the rest of the fixture keeps its defaults. The file
    // goes into `in` when given, else into the runs folder.
    void Write(const Chrm& c, const std::string& in = {}) const {
        fixtures::ChromatogramFixture f;
        f.passport.sampleName = c.sample;
        f.passport.methodName = c.method;
        f.passport.samplingSite = c.site;
        f.passport.samplingPoint = c.point;
        f.passport.isCalibration = c.isCalibration;
        f.passport.dateTime = c.time;
        fixtures::WriteStg((in.empty() ? folder : in) + "/" + c.name, f);
    }

    // Both entries, access then modification time, get the same whole second with no nanoseconds.
    // AT_FDCWD makes a relative path resolve from the working directory.
    static void SetLastWriteTime(const std::string& path, std::int64_t time) {
        const timespec times[2] = {{time, 0}, {time, 0}};
        ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    }
    // A file that is no chromatogram, last written at `time`.
    void WriteUnreadable(const char* name, std::int64_t time) const {
        // WriteFile's returned path goes straight to SetLastWriteTime. With no passport to read,
        // the list can only take this file's date from that time.
        SetLastWriteTime(data.WriteFile(std::string("runs/") + name, "not a compound file"), time);
    }
    // A calibration run whose passport breaks off in its last value, last written at `time`.
    void WriteCutCalibration(const char* name, std::int64_t time) const {
        fixtures::ChromatogramFixture f;
        f.passport.isCalibration = 1;
        std::string passport = fixtures::EncodePassport(f.passport);
        // Four bytes come off the end of the encoded passport.
        // UnreadableFilesKeepTheirRowsAndCanBeChosen depends on what is left still reaching the
        // calibration flag, so the file lists among calibration runs.
        passport.resize(passport.size() - 4);
        const std::string path = folder + "/" + name;
        // The cut bytes replace only the stream named Passport among the encoded streams, so the
        // file still opens as a compound file.
        fixtures::WriteCompoundFile(path, fixtures::Replaced(fixtures::EncodeStreams(f), "Passport", passport));
        SetLastWriteTime(path, time);
    }

    // Opens or creates the application's key under the current user. An empty optional is answered
    // by the readers below with their defaults and makes Remember fail.
    static std::optional<platform::RegistryKey> UserKey() {
        return platform::RegistryKey::Create(platform::RootKey::CurrentUser, platform::ApplicationKeyPath());
    }
    // Sets what the dialog reads on opening: LastOpenPath2 for root mode, LastOpenPath1 for
    // whole-file-system mode, and OpenDirType 1 when the whole file system is chosen, 0 otherwise.
    void Remember(const std::string& underRoot, const std::string& wholeFs = {}, bool wholeFileSystem = false) const {
        const auto key = UserKey();
        // ASSERT in a void helper returns only from the helper: the test is failed, but the caller
        // goes on.
        ASSERT_TRUE(key);
        platform::WriteRegString(*key, "LastOpenPath2", underRoot);
        platform::WriteRegString(*key, "LastOpenPath1", wholeFs);
        platform::WriteRegDword(*key, "OpenDirType", wholeFileSystem);
    }
    // A stored value, or "<missing>" (77) when it or the key is missing.
    static std::string UserString(const char* name) {
        // The starting value covers a missing key, where ReadRegString is never called; its
        // default argument covers a missing value.
        std::string value = "<missing>";
        if (const auto key = UserKey()) platform::ReadRegString(value, *key, name, "<missing>");
        return value;
    }
    static std::uint32_t UserDword(const char* name) {
        const auto key = UserKey();
        return key ? platform::ReadRegDword(*key, name, 77) : 77;
    }

    // Runs the dialog with `operate` acting as the operator once it shows; a dialog still open a
    // while later is a failure and is closed.
    // The operator's actions wait for the scans they start, so that what the test reads next is
    // the folder's whole listing.
    int Run(const std::function<void()>& operate, bool singleSelection = false, bool settleFirst = true) {
        // The timer fires once dialog.Run's modal loop is running. operate is captured by
        // reference, which holds because Run does not return until the dialog has closed.
        QTimer::singleShot(0, &dialog, [&, settleFirst] {
            // Tests with a hanging file pass settleFirst false: Settle would wait out its ten
            // seconds on a scan that cannot end, then fail.
            if (settleFirst) Settle();
            operate();
        });
        // A dialog the operator already closed makes this timer do nothing; otherwise the test
        // fails and the dialog is closed with 99 so the test ends.
        QTimer::singleShot(20000, &dialog, [this] {
            if (!dialog.isVisible()) return;
            ADD_FAILURE() << "the dialog was left open";
            dialog.done(99);
        });
        // singleSelection true puts the list in single-row mode, as the single-selection and
        // preselection tests use.
        return dialog.Run(singleSelection);
    }
    // Read after the dialog closes. The paths come in list order, newest first, e.g. y.stg before
    // x.stg when both were joined.
    std::vector<std::string> Result() const {
        std::vector<std::string> paths;
        for (int i = 0; i < dialog.SelectedCount(); ++i) paths.push_back(dialog.SelectedPath(i));
        return paths;
    }

    // Waits up to ten seconds for the scan to end. The ASSERT leaves only this helper, so the
    // caller may go on with a partial listing.
    void Settle() { ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Scanning(); }, 10000)) << "the scan never ended"; }

    template <class T = QWidget>
    T* Control(int id) {
        // Finds a child by its dialog-template id. The default QWidget type lets the layout checks
        // read any control's geometry.
        return gui::FindControl<T>(&dialog, id);
    }
    QTreeView* List() { return Control<QTreeView>(IDC_CHRM_LIST); }
    int RowCount() { return List()->model()->rowCount(); }
    std::string Text(int row, int column) {
        return List()->model()->index(row, column).data().toString().toStdString();
    }
    // Column 2 holds the title without extension, e.g. "A-same" for A-same.stg. A missing title is
    // failed and row 0 returned, so a following click lands on the first row rather than crashing.
    int RowOf(const std::string& file) {
        for (int r = 0; r < RowCount(); ++r)
            if (Text(r, 2) == file) return r;
        ADD_FAILURE() << "no row " << file;
        return 0;
    }
    // Each row is date, sample and title, in the model's order, which is the listing order the
    // tests compare.
    Rows ListRows() {
        Rows rows;
        for (int r = 0; r < RowCount(); ++r) rows.push_back({Text(r, 0), Text(r, 1), Text(r, 2)});
        return rows;
    }
    std::vector<std::string> Files() {
        std::vector<std::string> files;
        for (const auto& row : ListRows()) files.push_back(row[2]);
        return files;
    }
    // Checks column 0 of each row in turn, so the result follows list order, not the order the
    // rows were clicked.
    std::vector<std::string> SelectedFiles() {
        std::vector<std::string> files;
        for (int r = 0; r < RowCount(); ++r)
            if (List()->selectionModel()->isSelected(List()->model()->index(r, 0))) files.push_back(Text(r, 2));
        return files;
    }
    std::string FocusedFile() {
        const QModelIndex focused = List()->currentIndex();
        return focused.isValid() ? Text(focused.row(), 2) : "<none>";
    }
    std::vector<std::string> Items(int comboId) {
        std::vector<std::string> items;
        auto* combo = Control<QComboBox>(comboId);
        for (int i = 0; i < combo->count(); ++i) items.push_back(combo->itemText(i).toStdString());
        return items;
    }
    std::string Chosen(int comboId) { return Control<QComboBox>(comboId)->currentText().toStdString(); }
    std::string PassportBox() { return Control<QPlainTextEdit>(IDC_PASSPORT)->toPlainText().toStdString(); }
    std::string Caption() { return Control<QLabel>(IDC_FOLDER_CAPTION)->text().toStdString(); }

    // Operator actions.
    QPoint RowCentre(const std::string& file) {
        // Column 1, the sample column, is used. Scrolling first keeps the centre inside the
        // viewport, where the click is delivered.
        const QModelIndex index = List()->model()->index(RowOf(file), 1);
        List()->scrollTo(index);
        return List()->visualRect(index).center();
    }
    void ClickRow(const std::string& file, Qt::KeyboardModifiers modifiers = {}) {
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, modifiers, RowCentre(file));
    }
    void DoubleClickRow(const std::string& file) {
        // The first click selects and focuses the row. The double click at the same point then
        // opens it, as an operator's two quick clicks do.
        ClickRow(file);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, RowCentre(file));
    }
    // Chooses an item with the arrow keys, as the operator does on a closed drop-down list.
    void Choose(int comboId, const std::string& text) {
        auto* combo = Control<QComboBox>(comboId);
        // The match is exact and case-sensitive, because the method list can hold "* (ЛЮБОЙ)"
        // beside "* (любой)" as separate items.
        const int target = combo->findText(QString::fromStdString(text), Qt::MatchExactly | Qt::MatchCaseSensitive);
        ASSERT_GE(target, 0) << text;
        while (combo->currentIndex() < target) QTest::keyClick(combo, Qt::Key_Down);
        while (combo->currentIndex() > target) QTest::keyClick(combo, Qt::Key_Up);
        Settle();
    }
    void Click(int buttonId) {
        // Settling after the click waits for any scan the button starts, such as the
        // whole-file-system box switching folders.
        QTest::mouseClick(Control<QAbstractButton>(buttonId), Qt::LeftButton);
        Settle();
    }
    void ClickFolder(const std::string& path, bool settle = true) {
        auto* tree = Control<CDirTreeCtrl>(IDC_FOLDER_TREE);
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(tree); *it && !found; ++it)
            if (tree->PathOfItem(*it) == path) found = *it;
        ASSERT_TRUE(found) << path;
        tree->scrollToItem(found);
        // The tree is scrolled first so the item's rectangle lies in the viewport when clicked.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(found).center());
        // settle false lets the folder-change test click while the old folder's scan is still
        // hanging.
        if (settle) Settle();
    }

    // The list shows local dates: the zone is fixed so that they do not depend on the machine's.
    fixtures::TimeZone zone{"MSK-3"};
    fixtures::SettingsHome home;
    fixtures::TempDir data;
    std::string folder;
    // Declared last, so the time zone, settings home and folders are in place when the dialog is
    // built, and the dialog is destroyed before them.
    COpenChrmDlg dialog;
};

TEST_F(OpenChrmDlgTest, OpensOnTheRememberedFolderNewestFirst) {
    // old is a day earlier and is the only calibration run with a site and a point, so it sorts
    // last and alone supplies the point filter's value.
    Write({"old.stg", kNoon - 86400, "Бланк", "Этанол", "Цех 1", "Кран 2", 1});
    Write({"new.stg", kNoon + 3600, "Проба 5", "Вода", "Цех 2"});
    Write({"b-same.stg", kNoon, "Проба 2"});
    Write({"A-same.stg", kNoon, "Проба 1"});
    data.MakeFolder("runs/sub.stg");  // a folder matching the pattern is no file
    Remember(folder);
    const int result = Run([&] {
        // Rows with the same second are ordered by title, with "A-same" before "b-same" whatever
        // the letter case.
        EXPECT_EQ(ListRows(), (Rows{{"15.11.23", "Проба 5", "new"},
                                    {"15.11.23", "Проба 1", "A-same"},  // same second: by title
                                    {"15.11.23", "Проба 2", "b-same"},
                                    {"14.11.23", "Бланк", "old"}}));
        EXPECT_EQ(Control<QLabel>(IDC_FOLDER_CAPTION)->text().toStdString(), folder);
        auto* tree = Control<CDirTreeCtrl>(IDC_FOLDER_TREE);
        ASSERT_TRUE(tree->currentItem());
        EXPECT_EQ(tree->PathOfItem(tree->currentItem()), folder);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "/");  // root mode with the default root
        EXPECT_EQ(Items(IDC_METHOD_FILTER), (std::vector<std::string>{"* (любой)", "Вода", "Этанол"}));
        // Files with an empty site add no item, so only the two sites written appear.
        EXPECT_EQ(Items(IDC_SITE_FILTER), (std::vector<std::string>{"* (любой)", "Цех 1", "Цех 2"}));
        EXPECT_EQ(Items(IDC_POINT_FILTER), (std::vector<std::string>{"* (любая)", "Кран 2"}));
        EXPECT_EQ(Chosen(IDC_METHOD_FILTER), "* (любой)");
        EXPECT_EQ(Chosen(IDC_POINT_FILTER), "* (любая)");
        EXPECT_EQ(Chosen(IDC_TYPE_FILTER), "Любые");
        EXPECT_TRUE(Control<QAbstractButton>(IDC_JOINT_SELECTION)->isChecked());
        EXPECT_FALSE(Control<QAbstractButton>(IDC_WHOLE_FILE_SYSTEM)->isChecked());
        // No row is focused before the operator points at one, even when the list takes the focus.
        QApplication::setActiveWindow(&dialog);
        List()->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        EXPECT_TRUE(List()->hasFocus());
        EXPECT_EQ(FocusedFile(), "<none>");
        EXPECT_EQ(List()->model()->headerData(1, Qt::Horizontal).toString(), "Проба");
        // The sample column opens 180 pixels wide.
        EXPECT_EQ(List()->columnWidth(1), 180);
        ClickRow("A-same");
        // When the variable names a directory, a picture of the dialog is saved there; it does not
        // change the outcome.
        if (const char* shots = std::getenv("OSTREL_SCREENSHOTS")) dialog.grab().save(QString(shots) + "/open.png");
        Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // A clicked row leaves nothing selected after Cancel.
    EXPECT_EQ(dialog.SelectedCount(), 0);
}

TEST_F(OpenChrmDlgTest, JointSelectionAddsRowsLessThanFiveSecondsApart) {
    Write({"a.stg", kNoon});
    Write({"b.stg", kNoon + 4});
    // a and b are 4 s apart, so they are joined. c is 9 s from a and 5 s from b, which is not less
    // than five, so nothing is joined to it.
    Write({"c.stg", kNoon + 9});  // 5 seconds from b
    Remember(folder);
    Run([&] {
        ASSERT_EQ(Files(), (std::vector<std::string>{"c", "b", "a"}));
        // Clicking a selects it and joins b. c, 5 s from b, is not pulled in through b.
        ClickRow("a");
        EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"b", "a"}));
        ClickRow("c");
        EXPECT_EQ(SelectedFiles(), std::vector<std::string>{"c"});
        ClickRow("b", Qt::ControlModifier);  // adds b, which brings a (4 s) but not c's neighbours
        EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"c", "b", "a"}));
        ClickRow("a", Qt::ControlModifier);  // deselecting a: the focused row is not selected, nothing added
        EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"c", "b"}));

        // With joint selection off, later clicks select one row only, and Open stores the box's
        // state as MultiSelectMode 0.
        Click(IDC_JOINT_SELECTION);
        EXPECT_FALSE(Control<QAbstractButton>(IDC_JOINT_SELECTION)->isChecked());
        ClickRow("a");
        EXPECT_EQ(SelectedFiles(), std::vector<std::string>{"a"});
        Click(IDOK);
    });
    EXPECT_EQ(Result(), std::vector<std::string>{folder + "/a.stg"});
    EXPECT_EQ(UserDword("MultiSelectMode"), 0u);
}

TEST_F(OpenChrmDlgTest, HiddenRowsAreNeverJoined) {
    // hidden is 2 s after shown, close enough to be joined if both rows were listed.
    Write({"shown.stg", kNoon, "", "Этанол"});
    Write({"hidden.stg", kNoon + 2, "", "Метанол"});
    Remember(folder);
    Run([&] {
        Choose(IDC_METHOD_FILTER, "Этанол");
        ASSERT_EQ(Files(), std::vector<std::string>{"shown"});
        ClickRow("shown");
        Choose(IDC_METHOD_FILTER, "* (любой)");  // the hidden file comes back, unselected
        EXPECT_EQ(Files(), (std::vector<std::string>{"hidden", "shown"}));
        // Refiltering cleared the selection of shown too, which is why shown is clicked again
        // after the filter is set back.
        EXPECT_TRUE(SelectedFiles().empty());
        Choose(IDC_METHOD_FILTER, "Этанол");
        ClickRow("shown");
        Click(IDOK);
    });
    EXPECT_EQ(Result(), std::vector<std::string>{folder + "/shown.stg"});
}

// The passport box shows the focused file's passport in readable lines, or that it cannot be read.
TEST_F(OpenChrmDlgTest, UnreadableFilesKeepTheirRowsAndCanBeChosen) {
    // This zone replaces the fixture's for the scope of the test, so the passport's time shows as
    // stored: kNoon + 60 reads 12:01:00.
    const fixtures::TimeZone utc("UTC");
    Write({"good.stg", kNoon + 60, "Проба", "Этанол", "", "", 1});
    WriteUnreadable("broken.stg", kNoon - 2 * 86400);
    WriteCutCalibration("cut.stg", kNoon - 86400);
    Remember(folder);
    Run([&] {
        EXPECT_EQ(ListRows(), (Rows{{"15.11.23", "Проба", "good"},
                                    {"14.11.23", "????", "cut"},
                                    {"13.11.23", "????", "broken"}}));
        ClickRow("broken");
        // A file with no readable passport shows the read error instead of passport lines.
        EXPECT_EQ(PassportBox(), "Ошибка чтения !!!");
        ClickRow("good");
        // An empty site or point is shown as a dash, and the calibration flag becomes the type
        // line.
        EXPECT_EQ(PassportBox(), "Проба: Проба\n"
                                 "Метод: Этанол\n"
                                 "Пункт отбора: —\n"
                                 "Точка отбора: —\n"
                                 "Дата и время: 15.11.2023 12:01:00\n"
                                 "Тип: градуировка");

        // The cut passport got as far as its calibration flag before the read failed.
        Choose(IDC_TYPE_FILTER, "Градуировочные");
        // cut lists with good as a calibration run. broken, whose flag was never read, lists only
        // under analyses.
        EXPECT_EQ(Files(), (std::vector<std::string>{"good", "cut"}));
        Choose(IDC_TYPE_FILTER, "Анализы");
        EXPECT_EQ(Files(), std::vector<std::string>{"broken"});
        // Only broken is left under analyses, and it has no method, so the method filter offers
        // the any-item alone.
        EXPECT_EQ(Items(IDC_METHOD_FILTER), std::vector<std::string>{"* (любой)"});  // filters offer what was scanned
        Choose(IDC_TYPE_FILTER, "Любые");
        Choose(IDC_METHOD_FILTER, "Этанол");
        EXPECT_EQ(Files(), std::vector<std::string>{"good"});  // no method: gone under any method filter
        Choose(IDC_METHOD_FILTER, "* (любой)");
        ClickRow("broken");
        Click(IDOK);
    });
    EXPECT_EQ(Result(), std::vector<std::string>{folder + "/broken.stg"});
}

// Every kind of file a lab folder holds, listed under each type as the dialog always listed it.
TEST_F(OpenChrmDlgTest, ListsAMixedFolderUnderEachType) {
    // The mixed folder's expected listing for each type comes with it, so the test holds no
    // per-file data.
    const fixtures::MixedFolder mix = fixtures::WriteMixedFolder(folder);
    Remember(folder);
    Run([&] {
        const char* types[] = {"Любые", "Градуировочные", "Анализы"};
        for (int type = 0; type < 3; ++type) {
            // Type index 0, 1, 2 matches both the combo's item order and the argument
            // ExpectedOfType takes.
            Choose(IDC_TYPE_FILTER, types[type]);
            std::vector<std::string> listed, expected;
            for (const ChrmFileEntry& e : dialog.Entries())
                listed.push_back(e.fileName + " | " + e.sampleName + " | " + e.methodName + " | " + e.samplingSite +
                                 " | " + e.samplingPoint + " | " + std::to_string(e.dateTime.time_since_epoch().count()));
            for (const fixtures::ExpectedScanEntry& e : mix.ExpectedOfType(type))
                expected.push_back(e.fileName + " | " + e.sampleName + " | " + e.methodName + " | " + e.samplingSite +
                                   " | " + e.samplingPoint + " | " + std::to_string(e.dateTime));
            EXPECT_EQ(listed, expected) << types[type];
            // The list's row count must match the entries, so no entry is dropped or repeated
            // between the dialog's data and its view.
            EXPECT_EQ(RowCount(), static_cast<int>(expected.size()));
        }
        Click(IDCANCEL);
    });
}

// A passport reader that hangs on the files whose names contain `hangOn` until Release, as a
// file on a share gone quiet does. It holds only shared state, so the scan's readers may run
// on after the test has let go of it.
class HangingReader {
public:
    // Any path containing hangOn hangs, so a name like "slow.stg" also matches "old-slow.stg". The
    // folder-change test therefore routes paths itself.
    explicit HangingReader(std::string hangOn) : hangOn_(std::move(hangOn)) {}

    chromatogram::PassportReader Reader() const {
        // hangOn, the shared future and the flag are copied into the lambda by value, so every
        // copy of the reader works on the same release and flag.
        return [hangOn = hangOn_, released = released_, ended = ended_](const std::string& path,
                                                                        chromatogram::Passport& passport) {
            const bool hangs = path.find(hangOn) != std::string::npos;
            // A matching read blocks here until Release. A path that does not match reads at once.
            if (hangs) released.wait();
            const bool read = passport.ReadFromFile(path, "Passport");
            // Set only after the real read has run, so HungReadEnded reports that the hung read
            // has finished.
            if (hangs) *ended = true;
            return read;
        };
    }
    // A promise can be set once; a second Release throws std::future_error.
    void Release() { release_.set_value(); }
    bool HungReadEnded() const { return *ended_; }

private:
    std::string hangOn_;
    std::promise<void> release_;
    // Initialised after release_, which is declared before it. get_future is called once, and
    // share lets every reader copy wait on it.
    std::shared_future<void> released_ = release_.get_future().share();
    std::shared_ptr<std::atomic<bool>> ended_ = std::make_shared<std::atomic<bool>>(false);
};

// While one file hangs the others are listed in their final order, the caption counts them,
// the operator's clicks are handled (a row chosen, its twin joined by the joint selection) and
// Open takes what is listed.
TEST_F(OpenChrmDlgTest, TheOperatorWorksWhileAFileHangs) {
    // slow is 50 s from b and c, so it would not be joined. a and b, 2 s apart, are joined.
    Write({"a.stg", kNoon});
    Write({"b.stg", kNoon + 2});
    Write({"c.stg", kNoon + 100});
    Write({"slow.stg", kNoon + 50});
    Remember(folder);
    HangingReader slow("slow.stg");
    // The dialog gets its own copy of the reader. The copy keeps the shared state, so slow can be
    // released after the dialog has closed.
    dialog.SetPassportReader(slow.Reader());
    Run(
        [&] {
            // Three readable files are listed while slow.stg still hangs, which is why this Run
            // passes settleFirst false.
            ASSERT_TRUE(QTest::qWaitFor([&] { return RowCount() == 3; }, 10000));
            EXPECT_TRUE(dialog.Scanning());
            EXPECT_EQ(Files(), (std::vector<std::string>{"c", "b", "a"}));
            // While scanning, the caption gives files read out of files found.
            EXPECT_EQ(Caption(), folder + "   (прочитано файлов: 3 из 4)");
            ClickRow("a");
            EXPECT_EQ(SelectedFiles(), (std::vector<std::string>{"b", "a"}));
            // A bare mouse click rather than Click, whose Settle would wait for the scan that
            // cannot end.
            QTest::mouseClick(Control<QAbstractButton>(IDOK), Qt::LeftButton);
        },
        false, false);
    EXPECT_EQ(dialog.result(), IDOK);
    EXPECT_EQ(Result(), (std::vector<std::string>{folder + "/b.stg", folder + "/a.stg"}));
    // Releasing lets the blocked reader finish after the dialog has closed. Open must not have
    // waited for it.
    slow.Release();
}

// Another folder chosen while a file of the first hangs: the first scan is dropped at once and
// nothing it reads later reaches the list. A file of the new folder hangs too, so that the list
// keeps taking what its scan reads until the dialog has seen the first scan end and let it go.
TEST_F(OpenChrmDlgTest, AFolderChangeCancelsTheScanAndListsOnlyTheNewFolder) {
    Write({"old.stg", kNoon});
    Write({"old-slow.stg", kNoon});
    const std::string more = data.MakeFolder("runs/more");
    Write({"new.stg", kNoon}, more);
    Write({"new-slow.stg", kNoon}, more);
    Remember(folder);
    // One hanging reader per folder. The dispatch lambda sends "new-slow" paths to the new one and
    // every other path to the old one.
    HangingReader oldSlow("old-slow.stg"), newSlow("new-slow.stg");
    dialog.SetPassportReader([oldRead = oldSlow.Reader(), newRead = newSlow.Reader()](
                                 const std::string& path, chromatogram::Passport& passport) {
        return path.find("new-slow") != std::string::npos ? newRead(path, passport) : oldRead(path, passport);
    });
    Run(
        [&] {
            // old.stg is listed while old-slow.stg hangs.
            ASSERT_TRUE(QTest::qWaitFor([&] { return RowCount() == 1; }, 10000));
            EXPECT_EQ(Files(), std::vector<std::string>{"old"});
            // No settling here: the first scan cannot end while its file hangs.
            ClickFolder(more, false);
            ASSERT_TRUE(QTest::qWaitFor([&] { return RowCount() == 1; }, 10000));
            EXPECT_EQ(Files(), std::vector<std::string>{"new"});
            // The dialog still holds the cancelled scan, whose reader is blocked.
            EXPECT_GE(dialog.CancelledScansHeld(), 1u);
            // Released, old-slow.stg finishes its read. The dialog must drop the result and let
            // the cancelled scan go.
            oldSlow.Release();
            ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.CancelledScansHeld() == 0; }, 10000))
                << "the first scan never ended";
            // The hung read has completed, so the listing checks below show its result was
            // discarded, not merely still pending.
            EXPECT_TRUE(oldSlow.HungReadEnded());
            // new-slow.stg is still hung, so the new scan is running and could take stray entries.
            EXPECT_TRUE(dialog.Scanning());
            EXPECT_EQ(Files(), std::vector<std::string>{"new"});
            // The dialog's entries, not only the visible rows, hold just the new folder's file.
            EXPECT_EQ(dialog.Entries().size(), 1u);
            newSlow.Release();
            Settle();
            // Both new files carry the same time, so title order decides.
            EXPECT_EQ(Files(), (std::vector<std::string>{"new", "new-slow"}));
            // Once the scan has ended the caption is the bare folder path, without the count.
            EXPECT_EQ(Caption(), more);
            Click(IDCANCEL);
        },
        false, false);
}

// A folder that cannot be listed: an empty list, and the caption says why.
TEST_F(OpenChrmDlgTest, SaysWhyAFolderCannotBeListed) {
    // A folder under runs that does not exist.
    Remember(folder + "/gone");
    Run([&] {
        EXPECT_EQ(RowCount(), 0);
        EXPECT_EQ(Caption(), folder + "/gone   (папка не найдена)");
        Click(IDCANCEL);
    });
}

TEST_F(OpenChrmDlgTest, MethodsThatDifferInCaseAreOneFilterItem) {
    // The two methods differ only in letter case and are grouped under one item. The expected item
    // keeps the spelling "ЭТАНОЛ-м", and choosing it lists both files.
    Write({"1.stg", kNoon + 3, "", "ЭТАНОЛ-м"});
    Write({"2.stg", kNoon + 2, "", "Этанол-М"});
    Write({"3.stg", kNoon + 1, "", "* (ЛЮБОЙ)"});  // looks like the any-item, but is a value
    Write({"4.stg", kNoon, "", "Вода"});
    Remember(folder);
    Run([&] {
        // The any-item is not merged with the value that differs from it only in case.
        EXPECT_EQ(Items(IDC_METHOD_FILTER), (std::vector<std::string>{"* (ЛЮБОЙ)", "* (любой)", "Вода", "ЭТАНОЛ-м"}));
        Choose(IDC_METHOD_FILTER, "ЭТАНОЛ-м");
        EXPECT_EQ(Files(), (std::vector<std::string>{"1", "2"}));
        Choose(IDC_METHOD_FILTER, "* (ЛЮБОЙ)");
        EXPECT_EQ(Files(), std::vector<std::string>{"3"});
        Click(IDCANCEL);
    });
}

TEST_F(OpenChrmDlgTest, ChangingFolderOrTypeResetsTheValueFilters) {
    Write({"1.stg", kNoon, "", "Этанол", "Цех", "Кран"});
    // 2.stg, in runs/more, has the same passport values, so the same filter choices still exist
    // there.
    Write({"2.stg", kNoon, "", "Этанол", "Цех", "Кран"}, data.MakeFolder("runs/more"));
    Remember(folder);
    Run([&] {
        const auto setAll = [&] {
            Choose(IDC_METHOD_FILTER, "Этанол");
            Choose(IDC_SITE_FILTER, "Цех");
            Choose(IDC_POINT_FILTER, "Кран");
        };
        const auto expectAny = [&] {
            EXPECT_EQ(Chosen(IDC_METHOD_FILTER), "* (любой)");
            EXPECT_EQ(Chosen(IDC_SITE_FILTER), "* (любой)");
            EXPECT_EQ(Chosen(IDC_POINT_FILTER), "* (любая)");
        };
        setAll();
        // A type change resets all three value filters to the any-item.
        Choose(IDC_TYPE_FILTER, "Анализы");
        expectAny();
        setAll();
        ClickFolder(folder + "/more");
        // A folder change resets them as well.
        expectAny();
        EXPECT_EQ(Files(), std::vector<std::string>{"2"});
        EXPECT_EQ(Control<QLabel>(IDC_FOLDER_CAPTION)->text().toStdString(), folder + "/more");
        Click(IDOK);
    });
    // Open stores the folder chosen in the tree as the root-mode folder.
    EXPECT_EQ(UserString("LastOpenPath2"), folder + "/more");
}

TEST_F(OpenChrmDlgTest, OpenTakesTheFocusedRowAndStoresTheFolders) {
    // A stem with a dot and an upper-case extension. far is newest and heads the list, then RUN1,
    // then A.B.
    Write({"A.B.stg", kNoon});
    Write({"RUN1.STG", kNoon + 100});
    Write({"far.stg", kNoon + 1000});
    Remember(folder, "/nowhere");
    Run([&] {
        Click(IDC_JOINT_SELECTION);  // off, so the focused row comes alone
        ClickRow("far");
        ClickRow("far", Qt::ControlModifier);  // the selection is emptied, the focus stays
        QTest::keyClick(List(), Qt::Key_Down, Qt::ControlModifier);  // the focus moves alone
        // Two Ctrl+Down presses move the focus from far through RUN1 to A.B without selecting.
        QTest::keyClick(List(), Qt::Key_Down, Qt::ControlModifier);
        ASSERT_TRUE(SelectedFiles().empty());
        ASSERT_EQ(FocusedFile(), "A.B");
        // With nothing selected, Open takes the focused row.
        Click(IDOK);
    });
    EXPECT_EQ(Result(), std::vector<std::string>{folder + "/A.B.stg"});
    // The whole-file-system folder is kept as stored, since this run stayed in root mode.
    EXPECT_EQ(UserString("LastOpenPath1"), "/nowhere");
    EXPECT_EQ(UserString("LastOpenPath2"), folder);
    EXPECT_EQ(UserDword("MultiSelectMode"), 0u);
    EXPECT_EQ(UserDword("OpenDirType"), 0u);

    // The path keeps the name as the disk spells it.
    COpenChrmDlg again;
    // The second dialog opens on the folder the first stored. Row 1 is RUN1 in newest-first order.
    QTimer::singleShot(0, &again, [&] {
        ASSERT_TRUE(QTest::qWaitFor([&] { return !again.Scanning(); }, 10000));
        auto* list = gui::FindControl<QTreeView>(&again, IDC_CHRM_LIST);
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::mouseClick(gui::FindControl<QAbstractButton>(&again, IDOK), Qt::LeftButton);
    });
    ASSERT_EQ(again.Run(false), IDOK);
    ASSERT_EQ(again.SelectedCount(), 1);
    // The extension keeps its capitals, as written to disk.
    EXPECT_EQ(again.SelectedPath(0), folder + "/RUN1.STG");
}

TEST_F(OpenChrmDlgTest, OpenOnAnEmptyFolderReturnsNothing) {
    Remember(data.MakeFolder("empty"));
    // Open with no rows returns IDOK with no paths.
    EXPECT_EQ(Run([&] { Click(IDOK); }), IDOK);
    EXPECT_EQ(dialog.SelectedCount(), 0);
}

TEST_F(OpenChrmDlgTest, CancelWritesNothing) {
    Write({"1.stg"}, data.MakeFolder("runs/other"));
    Remember(folder);
    std::string before;
    const int result = Run([&] {
        // The user settings file is read after the dialog has opened, so only changes made from
        // here on are compared.
        before = fixtures::ReadFileBytes(home.UserHive());
        ClickFolder(folder + "/other");
        // A folder change and a mode switch, both of which Open would store.
        Click(IDC_WHOLE_FILE_SYSTEM);
        ClickRow("1");
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_FALSE(before.empty());
    EXPECT_EQ(fixtures::ReadFileBytes(home.UserHive()), before);
    EXPECT_EQ(dialog.SelectedCount(), 0);
}

TEST_F(OpenChrmDlgTest, RootModeListsARememberedFolderOutsideTheRoot) {
    const std::string root = data.MakeFolder("root");
    data.MakeFolder("root/inside");
    Write({"outside.stg"});
    // The machine-wide OpenPath value sets the tree's root for root mode.
    home.WriteMachineHive("Windows Registry Editor Version 5.00\n\n[HKEY_LOCAL_MACHINE\\Software\\Tarnwick\\Velmora]\n"
                          "\"OpenPath\"=\"" + root + "\"\n");
    Remember(folder);
    Run([&] {
        auto* tree = Control<CDirTreeCtrl>(IDC_FOLDER_TREE);
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->PathOfItem(tree->topLevelItem(0)), root);
        // The remembered folder is outside the root, so no tree item is current, yet its files are
        // still listed.
        EXPECT_EQ(tree->currentItem(), nullptr);
        EXPECT_EQ(Files(), std::vector<std::string>{"outside"});
        EXPECT_EQ(Control<QLabel>(IDC_FOLDER_CAPTION)->text().toStdString(), folder);
        ClickFolder(root + "/inside");
        EXPECT_TRUE(Files().empty());
        Click(IDOK);
    });
    // Open stores the folder chosen inside the root.
    EXPECT_EQ(UserString("LastOpenPath2"), root + "/inside");
}

TEST_F(OpenChrmDlgTest, WholeFileSystemModeKeepsItsOwnFolder) {
    const std::string other = data.MakeFolder("other");
    Write({"w.stg"}, other);
    Write({"r.stg"});
    Remember(folder, other, true);
    Run([&] {
        auto* tree = Control<CDirTreeCtrl>(IDC_FOLDER_TREE);
        EXPECT_TRUE(Control<QAbstractButton>(IDC_WHOLE_FILE_SYSTEM)->isChecked());
        // In whole-file-system mode the tree has an empty root path.
        EXPECT_EQ(tree->RootPath(), "");
        ASSERT_TRUE(tree->currentItem());
        EXPECT_EQ(tree->PathOfItem(tree->currentItem()), other);
        EXPECT_EQ(Files(), std::vector<std::string>{"w"});
        Click(IDC_WHOLE_FILE_SYSTEM);  // to root mode: its own remembered folder
        EXPECT_EQ(Files(), std::vector<std::string>{"r"});
        // Each mode returns to its own remembered folder, not the other mode's.
        Click(IDC_WHOLE_FILE_SYSTEM);
        EXPECT_EQ(Files(), std::vector<std::string>{"w"});
        Click(IDOK);
    });
    EXPECT_EQ(UserDword("OpenDirType"), 1u);
    EXPECT_EQ(UserString("LastOpenPath1"), other);
    EXPECT_EQ(UserString("LastOpenPath2"), folder);
    // Joint selection was left on, so Open stores MultiSelectMode 1.
    EXPECT_EQ(UserDword("MultiSelectMode"), 1u);
}

TEST_F(OpenChrmDlgTest, DoubleClickPostsOpen) {
    Write({"x.stg", kNoon});
    Write({"y.stg", kNoon + 2});
    Remember(folder);
    bool openAfterDoubleClick = false;
    Run([&] {
        DoubleClickRow("x");
        openAfterDoubleClick = dialog.isVisible();  // Open runs once the click has been handled
    });
    EXPECT_TRUE(openAfterDoubleClick);
    EXPECT_EQ(dialog.result(), IDOK);
    // Open took x and its joined twin y, 2 s newer, in list order.
    EXPECT_EQ(Result(), (std::vector<std::string>{folder + "/y.stg", folder + "/x.stg"}));
}

TEST_F(OpenChrmDlgTest, SingleSelectionAllowsOneRowAndJoinsNothing) {
    Write({"x.stg", kNoon});
    Write({"y.stg", kNoon + 2});
    Remember(folder);
    Run(
        [&] {
            // The box stays checked, but in single-selection mode it joins nothing.
            ASSERT_TRUE(Control<QAbstractButton>(IDC_JOINT_SELECTION)->isChecked());
            ClickRow("x");
            EXPECT_EQ(SelectedFiles(), std::vector<std::string>{"x"}) << "y, 2 seconds apart, is not joined";
            // A Ctrl+click replaces the selection rather than adding to it.
            ClickRow("y", Qt::ControlModifier);
            EXPECT_EQ(SelectedFiles(), std::vector<std::string>{"y"});
            Click(IDOK);
        },
        true);
    EXPECT_EQ(Result(), std::vector<std::string>{folder + "/y.stg"});
}

// "Совместный выбор" opens as it was last stored by Open.
TEST_F(OpenChrmDlgTest, JointSelectionStartsAsLastStored) {
    Write({"x.stg", kNoon});
    Write({"y.stg", kNoon + 2});
    Remember(folder);
    // A fresh dialog for each stored value, so each starts from what the registry holds; the
    // fixture's dialog is not used.
    for (const bool stored : {false, true}) {
        SCOPED_TRACE(stored);
        platform::WriteRegDword(*UserKey(), "MultiSelectMode", stored ? 1 : 0);
        COpenChrmDlg again;
        QTimer::singleShot(0, &again, [&] {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !again.Scanning(); }, 10000));
            EXPECT_EQ(gui::FindControl<QAbstractButton>(&again, IDC_JOINT_SELECTION)->isChecked(), stored);
            auto* list = gui::FindControl<QTreeView>(&again, IDC_CHRM_LIST);
            // y is 2 s newer and heads the list, so row 1 is x. Clicking it selects x alone, or x
            // and y when joint selection is on.
            const QModelIndex x = list->model()->index(1, 1);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(x).center());
            EXPECT_EQ(list->selectionModel()->selectedRows().size(), stored ? 2 : 1);
            QTest::mouseClick(gui::FindControl<QAbstractButton>(&again, IDOK), Qt::LeftButton);
        });
        ASSERT_EQ(again.Run(false), IDOK);
        // Open stores the box's unchanged state back.
        EXPECT_EQ(UserDword("MultiSelectMode"), stored ? 1u : 0u);
    }
}

// The file given beforehand (a level's chromatogram) is selected and focused whenever its folder
// is listed.
TEST_F(OpenChrmDlgTest, ThePreselectedFileIsSelectedAndFocusedWhenItsFolderShows) {
    // Sixty files ten seconds apart, so none are joined, and more rows than the view shows. f105
    // is row 54 in newest-first order.
    for (int i = 0; i < 60; ++i) Write({("f" + std::to_string(100 + i) + ".stg").c_str(), kNoon + 10 * i});
    const std::string other = data.MakeFolder("runs/other");
    Write({"o.stg"}, other);
    Remember(folder);
    // Set before Run, so the first listing already selects and focuses it.
    dialog.SetPreselectedFile(folder + "/f105.stg");
    Run(
        [&] {
            EXPECT_EQ(FocusedFile(), "f105");
            EXPECT_EQ(SelectedFiles(), std::vector<std::string>{"f105"});
            EXPECT_TRUE(List()->viewport()->rect().contains(List()->visualRect(List()->currentIndex()).center()))
                << "scrolled into view";
            ClickFolder(other);
            // The preselected file is not in the other folder, so nothing is selected; returning
            // to its folder selects and focuses it again.
            EXPECT_TRUE(SelectedFiles().empty());
            ClickFolder(folder);
            EXPECT_EQ(FocusedFile(), "f105");
            Click(IDOK);
        },
        true);
    EXPECT_EQ(Result(), std::vector<std::string>{folder + "/f105.stg"});
}

// The list's horizontal scroll bar follows the view: with the view at the left edge of the columns
// the thumb, the dark part of the bar, stands at the left, and at the right edge at the right.
TEST_F(OpenChrmDlgTest, TheScrollBarThumbStandsWhereTheViewIs) {
    Write({"x.stg", kNoon, "Проба"});
    Remember(folder);
    Run([&] {
        QScrollBar* bar = List()->horizontalScrollBar();
        // The dialog opens wider than its template (room for the chromatogram preview): a wide
        // sample column makes the columns wider than the list again.
        List()->setColumnWidth(1, List()->viewport()->width());
        QApplication::processEvents();
        // A positive maximum means the columns are wider than the list, so the bar can be moved at
        // all.
        ASSERT_GT(bar->maximum(), 0) << "the three columns are wider than the list";
        for (const bool atRight : {false, true}) {
            SCOPED_TRACE(atRight ? "the right edge shown" : "the left edge shown");
            bar->setValue(atRight ? bar->maximum() : bar->minimum());
            QApplication::processEvents();
            const QHeaderView* header = List()->header();
            // At the right edge, the last column's end meets the viewport's right edge.
            if (atRight)
                EXPECT_EQ(header->sectionViewportPosition(2) + header->sectionSize(2), List()->viewport()->width());
            else
                EXPECT_EQ(header->sectionViewportPosition(0), 0);

            // The bar's picture is sampled three pixels inside each end of the groove, on its
            // middle row. The end where the thumb stands is darker than the other.
            const QRect groove = fixtures::ScrollBarPart(*bar, QStyle::SC_ScrollBarGroove);
            const QImage picture = bar->grab().toImage();
            const int y = groove.center().y();
            const int leftEnd = qGray(picture.pixel(groove.left() + 3, y));
            const int rightEnd = qGray(picture.pixel(groove.right() - 3, y));
            if (atRight)
                EXPECT_LT(rightEnd, leftEnd) << "the dark thumb at the right";
            else
                EXPECT_LT(leftEnd, rightEnd) << "the dark thumb at the left";
        }
        Click(IDCANCEL);
    });
}

// The language is chosen before the dialog is built (the base class comes first).
class LanguageFirst {
protected:
    // The DialogLanguage member holds the chosen language for as long as this base lives.
    explicit LanguageFirst(resources::Language language) : language_(language) {}

private:
    fixtures::DialogLanguage language_;
};

// LanguageFirst is listed first, so it is built before the fixture's dialog and destroyed after
// it, and the language holds for the dialog's whole life.
class OpenChrmDlgIn : public LanguageFirst,
                      public OpenChrmDlgTest,
                      public ::testing::WithParamInterface<resources::Language> {
protected:
    OpenChrmDlgIn() : LanguageFirst(GetParam()) {}
};

// One instance per language in kLanguages, each test named by LanguageName.
INSTANTIATE_TEST_SUITE_P(Languages, OpenChrmDlgIn, ::testing::ValuesIn(fixtures::kLanguages), fixtures::LanguageName);

TEST_P(OpenChrmDlgIn, EveryCaptionShowsWholeAndNoControlsOverlap) {
    Write({"a.stg", kNoon, "Проба 1", "Этанол", "Цех 1", "Кран 2", 1});
    Remember(folder);
    Run([&] {
        // The folder caption is left out of the check, since it shows a path of any length.
        fixtures::ExpectCaptionsWholeAndNoOverlap(dialog, {IDC_FOLDER_CAPTION});
        const QTreeView* list = List();
        for (int c = 0; c < 3; ++c) {
            const QString header = list->model()->headerData(c, Qt::Horizontal).toString();
            // Each column header's text must fit within the column's width, in every language.
            EXPECT_LE(list->header()->fontMetrics().horizontalAdvance(header), list->columnWidth(c))
                << header.toStdString();
        }
        if (GetParam() == resources::Language::English) {
            // The list, tree and folder caption hold data, which may be Russian under any
            // language.
            fixtures::ExpectNoRussianCaptions(dialog, {IDC_FOLDER_CAPTION, IDC_CHRM_LIST, IDC_FOLDER_TREE});
            EXPECT_EQ(Items(IDC_TYPE_FILTER), (std::vector<std::string>{"Any", "Calibration", "Analyses"}));
            EXPECT_EQ(Chosen(IDC_METHOD_FILTER), "* (any)");
            EXPECT_EQ(Items(IDC_METHOD_FILTER), (std::vector<std::string>{"* (any)", "Этанол"}))
                << "a method's name is data";
        }
        if (const char* shots = std::getenv("OSTREL_SCREENSHOTS"))
            dialog.grab().save(QString::fromUtf8(shots) + "/open-" +
                               QString::fromStdString(fixtures::LanguageName({GetParam(), 0})) + ".png");
        Click(IDCANCEL);
    });
}

TEST_P(OpenChrmDlgIn, ControlsFollowTheWindowAndComeBackExactly) {
    Remember(folder);
    Run([&] {
        const int ids[] = {IDC_CHRM_LIST,    IDC_PASSPORT,        IDOK,           IDCANCEL,
                           IDC_SITE_LABEL,   IDC_SITE_FILTER,     IDC_POINT_LABEL, IDC_POINT_FILTER,
                           IDC_FOLDER_CAPTION, IDC_JOINT_SELECTION, IDC_FOLDER_TREE, IDC_METHOD_FILTER,
                           IDC_TYPE_FILTER,  IDC_WHOLE_FILE_SYSTEM, IDC_METHOD_LABEL, IDC_TYPE_LABEL,
                           IDC_CHRM_PREVIEW};
        std::map<int, QRect> opening;
        // Each control's geometry at the opening size, to compare against after growing and after
        // returning.
        for (int id : ids) opening[id] = Control(id)->geometry();
        const QSize size = dialog.size();

        // 100 pixels wider and 50 taller. The expected table below gives each control's share of
        // that.
        dialog.resize(size + QSize(100, 50));
        QApplication::processEvents();
        // The list and the band under it share the added height.
        const std::map<int, QRect> expected = {
            {IDC_CHRM_LIST, opening[IDC_CHRM_LIST].adjusted(0, 0, 100, 25)},
            {IDC_PASSPORT, opening[IDC_PASSPORT].adjusted(0, 25, 0, 50)},
            {IDC_CHRM_PREVIEW, opening[IDC_CHRM_PREVIEW].adjusted(0, 25, 100, 50)},
            {IDOK, opening[IDOK].translated(100, 0)},
            {IDCANCEL, opening[IDCANCEL].translated(100, 0)},
            {IDC_SITE_LABEL, opening[IDC_SITE_LABEL].translated(100, 0)},
            {IDC_SITE_FILTER, opening[IDC_SITE_FILTER].translated(100, 0)},
            {IDC_POINT_LABEL, opening[IDC_POINT_LABEL].translated(100, 0)},
            {IDC_POINT_FILTER, opening[IDC_POINT_FILTER].translated(100, 0)},
            {IDC_FOLDER_CAPTION, opening[IDC_FOLDER_CAPTION].adjusted(0, 0, 100, 0)},
            {IDC_JOINT_SELECTION, opening[IDC_JOINT_SELECTION].translated(100, 50)},
            {IDC_FOLDER_TREE, opening[IDC_FOLDER_TREE].adjusted(0, 0, 0, 50)},
            {IDC_METHOD_FILTER, opening[IDC_METHOD_FILTER]},
            {IDC_TYPE_FILTER, opening[IDC_TYPE_FILTER]},
            {IDC_WHOLE_FILE_SYSTEM, opening[IDC_WHOLE_FILE_SYSTEM]},
            {IDC_METHOD_LABEL, opening[IDC_METHOD_LABEL]},
            {IDC_TYPE_LABEL, opening[IDC_TYPE_LABEL]},
        };
        // Every control in the table must move or grow exactly as listed.
        for (const auto& [id, rect] : expected) EXPECT_EQ(Control(id)->geometry(), rect) << "control " << id;
        if (const char* shots = std::getenv("OSTREL_SCREENSHOTS")) dialog.grab().save(QString(shots) + "/open-enlarged.png");

        // A size below the minimum is held at the minimum.
        dialog.resize(dialog.minimumSize() - QSize(80, 10));  // smaller than its minimum: held there
        QApplication::processEvents();
        EXPECT_EQ(dialog.size(), dialog.minimumSize());
        dialog.resize(size);
        QApplication::processEvents();
        // Back at the opening size every control is exactly where it started, so resizing leaves
        // no drift.
        for (int id : ids) EXPECT_EQ(Control(id)->geometry(), opening[id]) << "control " << id;
        Click(IDCANCEL);
    });
}

// An instrument PC's 1024 x 768 screen, less a panel: the dialog opens within it and can be made
// as small as a window there may be, with every control inside; grown, the passport box takes the
// width its lines need and the preview grows in height as well.
TEST_P(OpenChrmDlgIn, FitsASmallScreenAndGivesThePassportItsRoom) {
    // The 768-pixel height less 32 for the panel.
    const QRect screen(0, 0, 1024, 768 - 32);
    const AvailableAreaFunction previous = SetAvailableAreaFunction([&](const QWidget*) { return screen; });
    Write({"long.stg", kNoon, "Проба", "Этанол", "Цех 1", "Градуировочный раствор этанола в воде, колба 5", 1});
    Remember(folder);
    Run([&] {
        EXPECT_LE(dialog.width(), screen.width());
        EXPECT_LE(dialog.height(), screen.height());
        // The minimum size plus 16 in width and 40 in height must still fit the small screen.
        EXPECT_LE(dialog.minimumWidth() + 16, 1024);
        EXPECT_LE(dialog.minimumHeight() + 40, 768 - 32);
        dialog.resize(dialog.minimumSize());
        QApplication::processEvents();
        const int ids[] = {IDC_CHRM_LIST,   IDC_PASSPORT,        IDOK,           IDCANCEL,        IDC_SITE_LABEL,
                           IDC_SITE_FILTER, IDC_POINT_LABEL,     IDC_POINT_FILTER, IDC_FOLDER_CAPTION,
                           IDC_JOINT_SELECTION, IDC_FOLDER_TREE, IDC_METHOD_FILTER, IDC_TYPE_FILTER,
                           IDC_WHOLE_FILE_SYSTEM, IDC_CHRM_PREVIEW};
        for (int id : ids) {
            EXPECT_TRUE(dialog.rect().contains(Control(id)->geometry())) << "control " << id << " outside";
            EXPECT_GT(Control(id)->width(), 0) << "control " << id;
        }
        for (int id : {IDOK, IDCANCEL, IDC_JOINT_SELECTION, IDC_POINT_FILTER, IDC_SITE_FILTER})
            for (int other : {IDC_CHRM_LIST, IDC_PASSPORT, IDC_CHRM_PREVIEW})
                EXPECT_FALSE(Control(id)->geometry().intersects(Control(other)->geometry())) << id << " under " << other;
        // The preview's height at the minimum size, compared after growing.
        const int smallPreviewHeight = Control(IDC_CHRM_PREVIEW)->height();

        Settle();
        ClickRow("long");
        dialog.resize(1398, 1000);
        QApplication::processEvents();
        auto* passport = Control<QPlainTextEdit>(IDC_PASSPORT);
        ASSERT_NE(PassportBox().find("колба 5"), std::string::npos) << PassportBox();
        // A maximum of 0 means the long point line needs no horizontal scrolling.
        EXPECT_EQ(passport->horizontalScrollBar()->maximum(), 0) << "the passport's lines need scrolling";
        EXPECT_GT(Control(IDC_CHRM_PREVIEW)->height(), smallPreviewHeight);
        // The passport box must not take the preview's room: the preview stays wider.
        EXPECT_GT(Control(IDC_CHRM_PREVIEW)->width(), passport->width()) << "the preview keeps its room";
        Click(IDCANCEL);
    });
    // Restores the area function saved above, so later tests see the earlier one.
    SetAvailableAreaFunction(previous);
}

}  // namespace
