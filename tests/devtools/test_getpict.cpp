// The BLOB viewer on the worksheet's result: which cells open it, a picture into a BLOB and a
// text file into a CLOB that equal their files after the worksheet's Commit, and the refusal
// when the result has no row id.
#include "WorkSheetTestSupport.h"
#include "devtools/getPict.h"
#include "platform/widgets/DBControls.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

using worksheettest::WorkSheetTest;

namespace {

// Adds a table with one row to the worksheet fixture: a null picture and the text 'old text', the
// starting values that the tests compare against.
class BlobViewer : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        // A skip in the base SetUp returns only from that function. Without this check the
        // statements below would still go to a server that is not there.
        if (IsSkipped())
            return;
        oratest::adminOnce("create table tavn.wsx_blob (id numeric, pic bytea, body text)");
        oratest::adminOnce("alter table tavn.wsx_blob owner to \"TAVN\"");
        // The table outlives a test and one test commits changes to it, so its row is made anew
        // each time.
        oratest::admin(QStringLiteral("delete from tavn.wsx_blob"));
        oratest::admin(QStringLiteral("insert into tavn.wsx_blob values (1, null, 'old text')"));
        ASSERT_TRUE(dir.isValid());
    }
    // The file object closes and flushes on return, so the path handed back names a complete file.
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    static QString page(TfmWorkSheet *ws) { return ws->pcResp->currentWidget()->objectName(); }
    QTemporaryDir dir;
};

TEST_F(BlobViewer, OnlyBinaryAndMemoCellsOpenIt)
{
    QStringList opened;
    // The hook is static and this lambda refers to a local list, so the guard below clears it on
    // every way out, a failed assertion included.
    TfmWorkSheet::blobViewer() = [&](TfmWorkSheet *, const QString &field) { opened << field; };
    struct Reset {
        ~Reset() { TfmWorkSheet::blobViewer() = nullptr; }
    } reset;
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select rowid, id, pic, body from wsx_blob"));
    ASSERT_EQ(page(ws), QStringLiteral("TabRespGrid")) << ws->meRespError->toPlainText().toStdString();
    TOracleDataSet *ds = ws->quDynWork;
    // The same double click goes to a number, a binary and a text column; the number must leave no
    // trace in the list.
    for (const QString &field : {QStringLiteral("ID"), QStringLiteral("PIC"), QStringLiteral("BODY")})
        emit ws->dbgSelect->doubleClicked(ds->index(0, ds->fieldIndex(field)));
    EXPECT_EQ(opened, (QStringList{QStringLiteral("PIC"), QStringLiteral("BODY")}));
}

TEST_F(BlobViewer, PictureAndTextLoadedEqualTheirFilesAfterCommit)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("red.png"));
    ASSERT_TRUE(image.save(png));
    QFile pngFile(png);
    ASSERT_TRUE(pngFile.open(QIODevice::ReadOnly));
    // The file's own bytes are kept, because what must arrive in the column is the encoded file,
    // not just an equal image.
    const QByteArray pngBytes = pngFile.readAll();
    // The letter š takes two bytes in UTF-8, so a wrong encoding on the way in would show in the
    // comparison.
    const QString text = QStringLiteral("first line\nšumnik line\n");
    const QString txt = writeFile(QStringLiteral("body.txt"), text.toUtf8());

    registerGetPictWindow();
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select rowid, id, pic, body from wsx_blob"));
    // Selecting the row id gives the result cached updates, which hold both changes back until
    // Commit.
    ASSERT_TRUE(ws->quDynWork->cachedUpdates());

    auto *picture = new TfmGetPict(ws->dsDynWork, QStringLiteral("PIC"), true, ws->quDynWork->cachedUpdates(), ws);
    picture->FormActivate();
    // Opening the viewer on a picture does not yet start an edit, whereas on text it does at once,
    // as the memo below shows.
    EXPECT_FALSE(ws->quDynWork->isEditing());
    ASSERT_TRUE(picture->loadFile(png));
    EXPECT_TRUE(picture->DBImage->hasPicture());
    toolwindowtest::snapshot(picture, "blob_viewer");
    picture->close();
    // Closing ends the edit and leaves the change pending in the data set.
    EXPECT_FALSE(ws->quDynWork->isEditing());
    EXPECT_TRUE(ws->quDynWork->updatesPending());

    auto *memo = new TfmGetPict(ws->dsDynWork, QStringLiteral("BODY"), false, true, ws);
    memo->FormActivate();
    EXPECT_TRUE(ws->quDynWork->isEditing());
    EXPECT_EQ(memo->DBMemo->toPlainText(), QStringLiteral("old text"));
    ASSERT_TRUE(memo->loadFile(txt));
    memo->close();
    EXPECT_TRUE(ws->btCommit->isEnabled());
    // Nothing reaches the table before Commit.
    EXPECT_EQ(oratest::admin(QStringLiteral("select body from tavn.wsx_blob")), QStringLiteral("old text"));
    ws->btCommit->click();
    // Binary data is compared as hex text, since the helper returns a string.
    EXPECT_EQ(oratest::admin(QStringLiteral("select encode(pic, 'hex') from tavn.wsx_blob")),
              QString::fromLatin1(pngBytes.toHex()));
    EXPECT_EQ(oratest::admin(QStringLiteral("select body from tavn.wsx_blob")), text);
}

TEST_F(BlobViewer, UnchangedTextIsLeftAndResultWithoutRowIdIsRefused)
{
    TfmWorkSheet *ws = open();
    run(ws, QStringLiteral("select rowid, id, body from wsx_blob"));
    auto *memo = new TfmGetPict(ws->dsDynWork, QStringLiteral("BODY"), false, true, ws);
    memo->FormActivate();
    EXPECT_TRUE(ws->quDynWork->isEditing());
    // Activation began an edit, but the text was not touched, so closing abandons it and leaves
    // nothing for Commit to write.
    memo->close();
    EXPECT_FALSE(ws->quDynWork->isEditing());
    EXPECT_FALSE(ws->quDynWork->updatesPending());

    // Without the row id there are no cached updates, and the viewer must not put the row into
    // edit.
    run(ws, QStringLiteral("select id, body from wsx_blob"));
    ASSERT_FALSE(ws->quDynWork->cachedUpdates());
    auto *refused = new TfmGetPict(ws->dsDynWork, QStringLiteral("BODY"), false, false, ws);
    refused->FormActivate();
    EXPECT_FALSE(ws->quDynWork->isEditing());
    TakeUnattendedMessages();
    refused->LoadButtonClick();
    EXPECT_TRUE(TakeUnattendedMessages().join(u'\n').contains(refused->nizErr));
    // Loading is refused both through the button and by a direct call, and the table keeps its old
    // text.
    EXPECT_FALSE(refused->loadFile(writeFile(QStringLiteral("x.txt"), "new")));
    refused->close();
    EXPECT_EQ(oratest::admin(QStringLiteral("select body from tavn.wsx_blob")), QStringLiteral("old text"));
}

} // namespace
