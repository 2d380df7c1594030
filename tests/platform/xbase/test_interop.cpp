// Files we write are read back identically by an independent implementation (Debian's
// python3-dbf), and files it writes are read by us.
#include "platform/xbase/DbfTable.h"

#include "QtPrinters.h"
#include "support/TestFiles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <gtest/gtest.h>

using namespace xbase;

namespace {

// The script runs through "-c", so args reach it as sys.argv[1] onwards. A timeout or a nonzero
// exit code is noted without ending the test, and whatever was printed is still returned; output
// that is no JSON then parses to an empty array, which the callers' size checks catch.
QByteArray runPython(const QString &python, const char *script, const QStringList &args)
{
    QProcess p;
    p.start(python, QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + args);
    EXPECT_TRUE(p.waitForFinished(60000));
    // QProcess keeps the two channels apart by default, so a Python warning cannot get into the
    // JSON on standard output.
    const QByteArray err = p.readAllStandardError();
    EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
    return p.readAllStandardOutput();
}

// Prints each record as a JSON array of its fields' values, the deletion mark last.
const char *kDump = R"(
import dbf, datetime, json, sys
t = dbf.Table(sys.argv[1])
t.open(dbf.READ_ONLY)
rows = []
for r in t:
    row = []
    for v in r:
        if v is None: v = ''
        elif isinstance(v, bool): v = 'T' if v else 'F'
        elif isinstance(v, datetime.date): v = v.strftime('%d.%m.%Y')
        elif isinstance(v, str): v = v.rstrip(' ')
        else: v = str(v)
        row.append(v)
    row.append('*' if dbf.is_deleted(r) else '')
    rows.append(row)
t.close()
print(json.dumps(rows))
)";

// 40 times 32 characters plus 5 make 1285, one byte each in cp1250, so this memo runs over many
// blocks. It ends in a letter because kDump strips trailing blanks, which would make a text ending
// in one compare unequal.
const QString kLong = QStringLiteral("Dolga beležka s črkami čšž ČŠŽ. ").repeated(40) + QStringLiteral("Konec");

} // namespace

class Interop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping here keeps the test bodies from running, so they may take python_ as not empty.
        python_ = pythonWithDbf();
        if (python_.isEmpty())
            GTEST_SKIP() << "python3 with the dbf module (Debian package python3-dbf) is not installed";
    }
    QString python_;
};

TEST_F(Interop, TheirReaderReadsWhatWeWrite)
{
    TestFolder dir;
    const QString path = dir.file("ours.dbf");
    DbfTable::create(path, {{"NAME", 'C', 20, 0}, {"AMT", 'N', 10, 2}, {"QTY", 'N', 6, 0}, {"RATE", 'F', 12, 4},
                            {"DAY", 'D', 8, 0}, {"OK", 'L', 1, 0}, {"NOTE", 'M', 10, 0}});
    // Values are in the form setText takes and kDump prints: dates as dd.mm.yyyy, logicals as T or
    // F. The third row leaves six fields of different types blank; Python gives None for blanks,
    // which kDump turns into the empty text expected here.
    const QList<QStringList> rows = {
        {"Čokolada Šumi Žele", "1234.56", "42", "0.1250", "15.06.2023", "T", "Kratka čšž"},
        {"čšž ČŠŽ", "-0.50", "-7", "-3.5000", "29.02.2000", "F", kLong},
        {"prazno", "", "", "", "", "", ""},
    };
    {
        // The inner block destroys the table object before Python opens the same file.
        DbfTable t(path, OpenMode::Exclusive);
        for (const QStringList &row : rows) {
            t.append();
            for (int f = 0; f < row.size(); ++f)
                t.setText(f, row[f]);
        }
        // Records count from 1, so this is rows[1], the r == 1 of the check below.
        t.goTo(2);
        t.markDeleted();
    }
    const QJsonArray read = QJsonDocument::fromJson(runPython(python_, kDump, {path})).array();
    ASSERT_EQ(read.size(), rows.size());
    for (int r = 0; r < rows.size(); ++r) {
        const QJsonArray theirs = read[r].toArray();
        // One more than the fields, for the deletion mark that kDump appends.
        ASSERT_EQ(theirs.size(), rows[r].size() + 1);
        for (int f = 0; f < rows[r].size(); ++f) {
            const QString value = theirs[f].toString();
            if (f >= 1 && f <= 3 && !rows[r][f].isEmpty())
                EXPECT_DOUBLE_EQ(value.toDouble(), rows[r][f].toDouble()) << r << "/" << f;
            else
                EXPECT_EQ(value, rows[r][f]) << r << "/" << f;
        }
        EXPECT_EQ(theirs.last().toString(), r == 1 ? u"*" : u"");
    }
}

TEST_F(Interop, WeReadWhatTheirWriterWrites)
{
    TestFolder dir;
    // Python counts records from 0, so t[1] is the second record, recNo() 2 on our side. The long
    // memo comes in as sys.argv[2] to keep the script short.
    const char *write = R"(
import dbf, datetime, sys
t = dbf.Table(sys.argv[1], 'NAME C(20); AMT N(10,2); DAY D; OK L; NOTE M', dbf_type='fp', codepage='cp1250')
t.open(dbf.READ_WRITE)
t.append(('Čokolada Šumi Žele', 1234.56, datetime.date(2023, 6, 15), True, 'Kratka čšž'))
t.append(('čšž ČŠŽ', -0.5, datetime.date(2000, 2, 29), False, sys.argv[2]))
t.append(('prazno', None, None, None, ''))
dbf.delete(t[1])
t.close()
)";
    const QString path = dir.file("theirs.dbf");
    runPython(python_, write, {path, kLong});
    // The loop below reads before it moves, so it relies on a newly opened table standing on its
    // first record.
    DbfTable t(path, OpenMode::Exclusive);
    const QList<QStringList> expected = {
        {"Čokolada Šumi Žele", "1234.56", "15.06.2023", "T", "Kratka čšž"},
        {"čšž ČŠŽ", "-0.50", "29.02.2000", "F", kLong},
        {"prazno", "", "", "", ""},
    };
    ASSERT_EQ(t.recordCount(), expected.size());
    for (const QStringList &row : expected) {
        // Texts must match exactly here: the -0.5 written by Python has to read as "-0.50", with
        // the two decimals of the field.
        for (int f = 0; f < row.size(); ++f)
            EXPECT_EQ(t.text(f), row[f]) << t.recNo() << "/" << f;
        // The deleted record is still counted and still visited by next(); it differs in its mark
        // alone.
        EXPECT_EQ(t.isDeleted(), t.recNo() == 2);
        t.next();
    }
    // Their file takes our appends and index, and reads back in their reader.
    t.buildIndex(dir.file("theirs"), QStringLiteral("name"));
    // The index is built before this append, so the seek below succeeds only if appending and
    // setting the name also keep the index up to date.
    t.append();
    t.setText("name", QStringLiteral("Ajda"));
    t.setText("note", QStringLiteral("nova beležka"));
    EXPECT_TRUE(t.seek(QStringLiteral("Ajda")));
    t.close();
    const QJsonArray read = QJsonDocument::fromJson(runPython(python_, kDump, {path})).array();
    // Three records of theirs and one of ours. Column 4 is NOTE; the long memo of record 1 is
    // checked again because our new memo went into the same memo file.
    ASSERT_EQ(read.size(), 4);
    EXPECT_EQ(read[3].toArray()[0].toString(), u"Ajda");
    EXPECT_EQ(read[3].toArray()[4].toString(), u"nova beležka");
    EXPECT_EQ(read[1].toArray()[4].toString(), kLong);
}
