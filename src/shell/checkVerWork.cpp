#include "shell/checkVerWork.h"

#include "platform/ora/OracleQuery.h"
#include "platform/win/TextFile.h"
#include "platform/win/WinPath.h"

namespace {

const QString kBlank(6, u' ');

QString key(const QString &type, const QString &name)
{
    return type + u'\n' + name;
}

// The 6 characters from the "V" of the first "'V", else the first 6 characters.
QString versionIn(const QString &text)
{
    const int at = text.indexOf(QStringLiteral("'V"));
    return at < 0 ? text.left(6) : text.mid(at + 1, 6);
}

} // namespace

QString TVersionCheck::defaultTypes()
{
    return QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
}

QString TVersionCheck::effectiveTypes(const QString &types)
{
    return types.isEmpty() || types == u"ALL" ? defaultTypes() : types;
}

bool TVersionCheck::typeListed(const QString &types, const QString &type)
{
    return (types + u',').contains(type + u',');
}

QString TVersionCheck::markerVersion(const QString &line)
{
    QString text = line;
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return versionIn(text);
}

QString TVersionCheck::triggerVersion(const QString &body)
{
    const int at = body.indexOf(QStringLiteral("TAVR_VERSION"));
    return at < 0 ? QString() : versionIn(body.mid(at, 50));
}

QList<TVerFileLine> TVersionCheck::readVersionFile(const QString &fileName)
{
    const QStringList lines = win::splitLines(win::readTextFile(win::localPath(fileName)).text);
    QList<TVerFileLine> out;
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty())
            continue;
        // Each field runs to the next "#"; the text after each "#" is taken up to 100 characters.
        QString rest = line;
        QString fields[4];
        for (QString &field : fields) {
            const int at = rest.indexOf(u'#');
            field = at < 0 ? rest : rest.left(at);
            rest = at < 0 ? QString() : rest.mid(at + 1).left(100);
        }
        out.append({fields[0], fields[1], fields[2], fields[3]});
    }
    return out;
}

TVerObject *TVersionCheck::find(const QString &type, const QString &name)
{
    const auto it = index_.constFind(key(type, name));
    return it == index_.constEnd() ? nullptr : &objects_[*it];
}

void TVersionCheck::readDatabase(const QString &owner, const QString &types)
{
    objects_.clear();
    index_.clear();
    const QString list = effectiveTypes(types);

    TOracleQuery quObjekti(session_);
    quObjekti.setSql(QStringLiteral(
        "select object_type,object_name,timestamp  from all_objects where owner=:upor and object_type in "
        "('TRIGGER','PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY') order by object_type,object_name"));
    quObjekti.declareVariable(QStringLiteral("upor"), otString);
    quObjekti.setVariable(QStringLiteral("upor"), owner);
    quObjekti.execute();
    for (; !quObjekti.eof(); quObjekti.next()) {
        const QString type = quObjekti.field(0);
        if (!typeListed(list, type))
            continue;
        const QString name = quObjekti.field(1);
        if (!index_.contains(key(type, name)))
            index_.insert(key(type, name), int(objects_.size()));
        objects_.append({type, name, kBlank, QStringLiteral("O"), quObjekti.field(2)});
    }

    // Ordered by line as well, so that the last marker line of a source decides.
    TOracleQuery quVerObjekti(session_);
    quVerObjekti.setSql(QStringLiteral("select name,type,text from all_source where owner=:upor and "
                                       "instr(text,'TAVR_VERSION')<>0 order by type,name,line"));
    quVerObjekti.declareVariable(QStringLiteral("upor"), otString);
    quVerObjekti.setVariable(QStringLiteral("upor"), owner);
    quVerObjekti.execute();
    for (; !quVerObjekti.eof(); quVerObjekti.next())
        if (TVerObject *o = find(quVerObjekti.field(1), quVerObjekti.field(0)))
            o->version = markerVersion(quVerObjekti.field(2));

    TOracleQuery quVerTrigger(session_);
    quVerTrigger.setSql(QStringLiteral(
        "select trigger_name,trigger_body from all_triggers where owner=:upor order by trigger_name"));
    quVerTrigger.declareVariable(QStringLiteral("upor"), otString);
    quVerTrigger.setVariable(QStringLiteral("upor"), owner);
    quVerTrigger.execute();
    for (; !quVerTrigger.eof(); quVerTrigger.next()) {
        const QString body = quVerTrigger.field(1);
        if (!body.contains(QStringLiteral("TAVR_VERSION")))
            continue;
        if (TVerObject *o = find(QStringLiteral("TRIGGER"), quVerTrigger.field(0)))
            o->version = triggerVersion(body);
    }
}

QList<TVerRow> TVersionCheck::compare(const QList<TVerFileLine> &lines, const QString &types,
                                      bool compareTimestamp, const QString &notExist)
{
    const QString list = effectiveTypes(types);
    QList<TVerRow> rows;
    for (const TVerFileLine &line : lines) {
        if (!typeListed(list, line.type))
            continue;
        if (TVerObject *o = find(line.type, line.name)) {
            if (!blankVersion(o->version)) {
                const bool versionDiffers = o->version != line.version;
                if (versionDiffers || (compareTimestamp && o->timestamp < line.timestamp)) {
                    if (versionDiffers)
                        rows.append({line.type, line.name, line.version, o->version});
                    else
                        rows.append({line.type, line.name, line.timestamp, o->timestamp});
                }
            }
            o->flag = QStringLiteral("B");
        } else if (!blankVersion(line.version) && line.version != u"V00.00") {
            rows.append({line.type, line.name, line.version, QStringLiteral("not EXIST")});
        }
    }
    for (const TVerObject &o : std::as_const(objects_))
        if (o.flag == u"O" && typeListed(list, o.type) && !blankVersion(o.version))
            rows.append({o.type, o.name, notExist, o.version});
    return rows;
}

QList<TVerRow> TVersionCheck::versionList(const QString &types) const
{
    const QString list = effectiveTypes(types);
    QList<TVerRow> rows;
    QString lastType;
    for (const TVerObject &o : objects_) {
        if (!typeListed(list, o.type))
            continue;
        rows.append({o.type == lastType ? QString() : o.type, o.name, QString(), o.version});
        lastType = o.type;
    }
    return rows;
}

void TVersionCheck::writeVersionFile(const QString &fileName) const
{
    QString text;
    for (const TVerObject &o : objects_)
        text += o.type + u'#' + o.name + u'#' + o.version + u'#' + o.timestamp + QStringLiteral("#\r\n");
    win::writeTextFile(win::localPath(fileName), text, win::TextEncoding::Utf8);
}
