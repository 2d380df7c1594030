// Variables of script files (#DECLARE) whose values hold references to variables, their own
// included: each reference is replaced once, and the load ends.
#include "ScriptTestSupport.h"
#include "shell/ScriptLoader.h"

using namespace scripttest;

namespace {

// Runs short scripts with #DECLARE blocks through the loader and compares the text stored in the
// database with the expected text. For each case the test splits the script into lines, loads it
// under a name built from the case name and reads the stored row back through the same session.
// The fixture logs that session on beforehand and afterwards rolls back what the load left
// uncommitted.
struct VariableCase {
    const char *name;
    const char *script;
    const char *stored;
};

class ScriptVariables : public ::testing::TestWithParam<VariableCase> {
protected:
    void SetUp() override
    {
        if (!standin::available())
            GTEST_SKIP() << "no stand-in server";
        logOn(session);
        settings.connUser = QStringLiteral("TAVN");
    }
    void TearDown() override { session.rollback(); }

    TOracleSession session;
    MainSettings settings;
};

TEST_P(ScriptVariables, AreReplacedOnceEach)
{
    const VariableCase &c = GetParam();
    const QString name = QStringLiteral("VARS_") + QString::fromLatin1(c.name).toUpper();
    ScriptLoader loader(session, settings);
    ASSERT_TRUE(loader.load(win::splitLines(QString::fromUtf8(c.script)), name)) << loader.errorText().toStdString();
    const QList<Row> rows = storedRows(session, name);
    // An assertion that ends the test, because rows[0] below would be out of range on an empty
    // list.
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].cont, QString::fromUtf8(c.stored));
}

// In each_other, VAR_A first turns ':VAR_A:' into '1:VAR_B:', then VAR_B turns that into
// '12:VAR_A:'. VAR_A has had its turn by then, so the new reference stays in the text.
INSTANTIATE_TEST_SUITE_P(
    References, ScriptVariables,
    ::testing::Values(
        VariableCase{"twice", "#DECLARE VAR_S \"<:VAR_S:>\"\n/\nselect ':VAR_S: and :VAR_S:' from dual\n/\n",
                     "select '<:VAR_S:> and <:VAR_S:>' from dual"},
        VariableCase{"only_itself", "#DECLARE VAR_S \":VAR_S:\"\n/\nselect ':VAR_S::VAR_S:' from dual\n/\n",
                     "select ':VAR_S::VAR_S:' from dual"},
        VariableCase{"at_the_end", "#DECLARE VAR_S \"x:VAR_S:\"\n/\nselect 1 from dual -- :VAR_S:\n/\n",
                     "select 1 from dual -- x:VAR_S:"},
        // Each other's: the variables are replaced in the order of their declarations.
        VariableCase{"each_other", "#DECLARE VAR_A \"1:VAR_B:\"\n/\n#DECLARE VAR_B \"2:VAR_A:\"\n/\n"
                                   "select ':VAR_A:' from dual\n/\n",
                     "select '12:VAR_A:' from dual"}),
    [](const ::testing::TestParamInfo<VariableCase> &p) { return std::string(p.param.name); });

} // namespace
