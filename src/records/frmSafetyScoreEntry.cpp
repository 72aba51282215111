#include "records/frmSafetyScoreEntry.h"

#include "controls/MessageBox.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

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
    : Editor({core::RecordKind::SafetyScore, "frmSafetyScoreEntry", "Safety Score Entry/Edit", "SafetyScore",
              "Score ID:", "You must enter a Score before saving."},
             parent)
{
    dtDate = addDate("dtDate", "Score Date:", "ScoreDate");
    for (int i = 0; i < 8; ++i) {
        const QByteArray name = "txtScore" + QByteArray::number(i + 1);
        txtScore[i] = addNumber(name.constData(), QString::fromLatin1(kCaptions[i]), QStringLiteral("Score%1").arg(i + 1));
    }
    txtNotes = addMemo("txtNotes", "Notes:", "Notes");

    // The shared save checks required fields only; the scores must also be numbers, and an
    // empty score is refused before any is judged. So the Save the user presses checks the
    // scores first and then presses the shared one, kept out of sight.
    auto* shown = new QPushButton("Save", this);
    shown->setAutoDefault(false);
    checkedSave_ = btnSave;
    checkedSave_->setObjectName("btnSaveChecked");
    checkedSave_->hide();
    for (QBoxLayout* row : layout()->findChildren<QBoxLayout*>()) {
        const int at = row->indexOf(checkedSave_);
        if (at >= 0) {
            row->insertWidget(at, shown);
            break;
        }
    }
    shown->setObjectName("btnSave");
    btnSave = shown;
    connect(btnSave, &QPushButton::clicked, this, &frmSafetyScoreEntry::btnSave_Click);
    connect(btnNew, &QPushButton::clicked, this, &frmSafetyScoreEntry::zeroScores);
    Form_Load();
}

void frmSafetyScoreEntry::zeroScores()
{
    for (QLineEdit* box : txtScore)
        box->setText("0");
}

void frmSafetyScoreEntry::LoadRecord(qint64 id)
{
    Editor::LoadRecord(id);
    if (id > 0 && storedRecord().id <= 0)
        zeroScores();
}

void frmSafetyScoreEntry::btnSave_Click()
{
    for (QLineEdit* box : txtScore) {
        if (box->text().isEmpty()) {
            ferrow::msgBox("You must enter a Score before saving.", ferrow::vbOKOnly, "Required Information");
            return;
        }
    }
    double value = 0;
    for (QLineEdit* box : txtScore) {
        if (!readScore(box->text(), &value)) {
            ferrow::msgBox("Safety Scores must be numeric.", ferrow::vbOKOnly, "Required Information");
            return;
        }
    }
    checkedSave_->click();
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
