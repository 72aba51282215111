#include "records/frmSafetyScoreEntry.h"

#include "controls/MessageBox.h"

#include <QLineEdit>
#include <QLocale>

#include <cmath>

namespace {

const char* const kCaptions[8] = {"Unsafe Driving:",      "Fatigued Driving:",
                                  "Driver Fitness:",      "Controlled Substance/Alcohol:",
                                  "Vehicle Maintenance:", "Cargo Related:",
                                  "Crash Indicator:",     "Overall:"};

// A score is a number in the user's locale (sign, decimal separator, thousands separators,
// exponent); blanks alone are no number.
bool readScore(const QString& text, double* value)
{
    bool ok = false;
    const double v = QLocale().toDouble(text, &ok);
    if (!ok || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace

frmSafetyScoreEntry::frmSafetyScoreEntry(QWidget* parent)
    : Editor({data::RecordKind::SafetyScore, "frmSafetyScoreEntry", "Safety Score Entry/Edit", "SafetyScore",
              "Score ID:", "You must enter a Score before saving."},
             parent)
{
    dtDate = addDate("dtDate", "Score Date:", "ScoreDate", Today);
    for (int i = 0; i < 8; ++i) {
        const QByteArray name = "txtScore" + QByteArray::number(i + 1);
        txtScore[i] = addNumber(name.constData(), QString::fromLatin1(kCaptions[i]), QStringLiteral("Score%1").arg(i + 1));
    }
    txtNotes = addMemo("txtNotes", "Notes:", "Notes");
    Form_Load();
}

void frmSafetyScoreEntry::zeroScores()
{
    for (QLineEdit* box : txtScore)
        box->setText("0");
}

void frmSafetyScoreEntry::afterLoad(bool found)
{
    if (!found)
        zeroScores();
}

bool frmSafetyScoreEntry::checkBeforeSave()
{
    // Every box is checked for emptiness before any is judged a number; the message names the
    // first box at fault and the cursor goes there, its text kept.
    const auto caption = [](int i) { return QString::fromLatin1(kCaptions[i]).chopped(1); };
    const auto refuse = [this](int i, const QString& message) {
        ferrow::msgBox(message, ferrow::vbOKOnly, "Required Information");
        txtScore[i]->setFocus();
        txtScore[i]->selectAll();
        return false;
    };
    for (int i = 0; i < 8; ++i)
        if (txtScore[i]->text().isEmpty())
            return refuse(i, QStringLiteral("You must enter a Score before saving: %1 is empty.").arg(caption(i)));
    double value = 0;
    for (int i = 0; i < 8; ++i)
        if (!readScore(txtScore[i]->text(), &value))
            return refuse(i, QStringLiteral("Safety Scores must be numeric: %1 holds \"%2\".")
                                 .arg(caption(i), txtScore[i]->text()));
    return true;
}

db::SaveOutcome frmSafetyScoreEntry::store(data::ContractRecord& record)
{
    // Each score as its box reads, by the same reading that judged it a number.
    for (int i = 0; i < 8; ++i) {
        double value = 0;
        readScore(txtScore[i]->text(), &value);
        record.values.insert(QStringLiteral("Score%1").arg(i + 1), value);
    }
    return Editor::store(record);
}
