/*
 * A panel section that shows a BeatRhythm: its findings, its beat counts by class, its runs and
 * pauses, and its rates. It also lets the user step through the beats of one class, or through the
 * runs or the pauses. SetRhythm fills every label and enables each button only where its walk has
 * samples. A click calls Step, which cycles through the positions that WalkSamples gives and emits
 * beatChosen with the chosen one. Only a pointer to the rhythm is kept, so it must outlive its use
 * until the next SetRhythm. Walk numbers below kBeatClassCount are beat classes, kRunsWalk means
 * the runs, and any other number means the pauses.
 */
#include "RhythmSection.h"

#include "RhythmText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Indexed by the same c that BeatClass(c) converts; used only in the buttons' tooltips.
constexpr const char* kClassNames[kBeatClassCount] = {
    "dominant (normal)", "supraventricular premature", "ventricular ectopic", "fusion",
    "unclassifiable"};

// The runs and pauses listed under their counts; the buttons step through all of them.
constexpr int kListed = 5;

// `texts`, the first kListed of `total` of them, and how many more there are.
QString ListText(QStringList texts, int total) {
    // With 7 texts and a total of 9, the first 5 are kept and "and 4 more" is added, so the count
    // covers texts dropped here as well as those never made.
    if (texts.size() > kListed)
        texts.resize(kListed);
    if (total > int(texts.size()))
        texts << QStringLiteral("and %1 more").arg(total - int(texts.size()));
    return texts.join(QLatin1Char('\n'));
}

QToolButton* StepButton(const QString& toolTip) {
    auto* button = new QToolButton;
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    // Tab focus only: a click on the button does not take the keyboard focus.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLabel* ListLabel() {
    auto* label = new QLabel;
    label->setWordWrap(true);
    label->setIndent(12);
    return label;
}

} // namespace

CRhythmSection::CRhythmSection(QWidget* parent) : QWidget(parent) {
    auto* heading = new QLabel(QStringLiteral("Rhythm"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    m_pFindings = new QLabel;
    m_pFindings->setWordWrap(true);

    auto* counts = new QHBoxLayout;
    counts->setSpacing(2);
    counts->addWidget(new QLabel(QStringLiteral("Beats:")));
    for (int c = 0; c < kBeatClassCount; ++c) {
        QToolButton* button = StepButton(
            QStringLiteral("Show the %1 beats one by one").arg(QLatin1String(kClassNames[c])));
        // c is captured by value so that each button steps through its own class.
        connect(button, &QToolButton::clicked, this, [this, c] { Step(c); });
        counts->addWidget(button);
        m_counts[std::size_t(c)] = button;
    }
    counts->addStretch(1);

    m_pRuns = StepButton(QStringLiteral("Show the couplets and runs one by one"));
    connect(m_pRuns, &QToolButton::clicked, this, [this] { Step(kRunsWalk); });
    m_pPauses = StepButton(QStringLiteral("Show the pauses one by one"));
    connect(m_pPauses, &QToolButton::clicked, this, [this] { Step(kPausesWalk); });
    auto* events = new QHBoxLayout;
    events->setSpacing(2);
    events->addWidget(m_pRuns);
    events->addWidget(m_pPauses);
    events->addStretch(1);
    m_pRunList = ListLabel();
    m_pPauseList = ListLabel();

    m_pRates = new QLabel;
    m_pVariability = new QLabel;
    m_pStep = new QLabel;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(heading);
    layout->addWidget(m_pFindings);
    layout->addLayout(counts);
    layout->addLayout(events);
    layout->addWidget(m_pRunList);
    layout->addWidget(m_pPauseList);
    layout->addWidget(m_pRates);
    layout->addWidget(m_pVariability);
    layout->addWidget(m_pStep);
    // Starts with no rhythm: every button is disabled and both lists are hidden.
    SetRhythm(nullptr);
}

void CRhythmSection::SetRhythm(const BeatRhythm* rhythm) {
    // A rhythm with no beats is treated as none at all.
    m_pRhythm = rhythm && rhythm->nBeats > 0 ? rhythm : nullptr;
    // Any walk in progress is reset, so the next click starts at its first item.
    m_nWalk = -1;
    m_nStep = -1;
    m_pStep->clear();
    m_pStep->setVisible(false);
    // With no rhythm, the texts below come from a default-constructed BeatRhythm through the same
    // code.
    const BeatRhythm none;
    const BeatRhythm& r = m_pRhythm ? *m_pRhythm : none;

    m_pFindings->setText(r.findings.isEmpty() ? QStringLiteral("—")
                                              : r.findings.join(QLatin1Char('\n')));
    for (int c = 0; c < kBeatClassCount; ++c) {
        QToolButton* button = m_counts[std::size_t(c)];
        button->setText(QStringLiteral("%1 %2")
                            .arg(QChar::fromLatin1(BeatClassLetter(BeatClass(c))))
                            .arg(r.Count(BeatClass(c))));
        // Enabled only when stepping would find a beat to show.
        button->setEnabled(!WalkSamples(c).empty());
    }
    // Negative counts show as 0.
    m_pRuns->setText(QStringLiteral("Couplets and runs: %1").arg(std::max(r.nRuns, 0)));
    m_pRuns->setEnabled(!WalkSamples(kRunsWalk).empty());
    m_pPauses->setText(QStringLiteral("Pauses: %1").arg(std::max(r.nPauses, 0)));
    m_pPauses->setEnabled(!WalkSamples(kPausesWalk).empty());

    QStringList runs, pauses;
    // Empty texts are skipped, so the list may hold fewer items than ListedRuns.
    for (int i = 0; i < ListedRuns(r); ++i)
        if (const QString text = RhythmRunText(r, r.runs[std::size_t(i)]); !text.isEmpty())
            runs << text;
    for (int i = 0; i < ListedPauses(r); ++i)
        if (const QString text = RhythmPauseText(r, r.pauses[std::size_t(i)]); !text.isEmpty())
            pauses << text;
    // The total is never below the texts made: with nRuns 8 and 6 texts, 5 are shown and then "and
    // 3 more".
    m_pRunList->setText(ListText(runs, std::max(r.nRuns, int(runs.size()))));
    m_pRunList->setVisible(!runs.isEmpty());
    m_pPauseList->setText(ListText(pauses, std::max(r.nPauses, int(pauses.size()))));
    m_pPauseList->setVisible(!pauses.isEmpty());

    m_pRates->setText(QStringLiteral("Heart rate min / mean / max: ") + RhythmRatesText(r));
    m_pVariability->setText(QStringLiteral("RR variability (SD): ") + RhythmRrSdText(r));
}

std::vector<int> CRhythmSection::WalkSamples(int walk) const {
    std::vector<int> samples;
    if (!m_pRhythm)
        return samples;
    const BeatRhythm& r = *m_pRhythm;
    if (walk < kBeatClassCount) {
        // Only the first kMaxBeats beats are searched, whatever nBeats says.
        for (int b = 0; b < std::min(r.nBeats, kMaxBeats); ++b)
            if (r.classes[std::size_t(b)] == BeatClass(walk))
                samples.push_back(r.samples[std::size_t(b)]);
    } else if (walk == kRunsWalk) {
        // Runs and pauses whose beat has no sample are left out, so a walk can be shorter than the
        // count on its button.
        for (int i = 0; i < ListedRuns(r); ++i)
            if (const std::optional<int> s = BeatSample(r, r.runs[std::size_t(i)].nFirst))
                samples.push_back(*s);
    } else {
        for (int i = 0; i < ListedPauses(r); ++i)
            if (const std::optional<int> s = BeatSample(r, r.pauses[std::size_t(i)].nBeat))
                samples.push_back(*s);
    }
    return samples;
}

QString CRhythmSection::WalkName(int walk) {
    if (walk < kBeatClassCount)
        return QString(QChar::fromLatin1(BeatClassLetter(BeatClass(walk))));
    return walk == kRunsWalk ? QStringLiteral("Run") : QStringLiteral("Pause");
}

void CRhythmSection::Step(int walk) {
    const std::vector<int> samples = WalkSamples(walk);
    if (samples.empty())
        return;
    // The same button again goes on to the next, round to the first after the last; another
    // starts at its first.
    m_nStep = walk == m_nWalk ? (m_nStep + 1) % int(samples.size()) : 0;
    m_nWalk = walk;
    // The samples are gathered again on each click, and m_nStep was just taken modulo their count
    // or set to 0, so it is in range.
    const int sample = samples[std::size_t(m_nStep)];
    m_pStep->setText(QStringLiteral("%1 %2 of %3, at %4")
                         .arg(WalkName(walk))
                         .arg(m_nStep + 1)
                         .arg(samples.size())
                         .arg(BeatTimeText(sample)));
    m_pStep->setVisible(true);
    // Sends the sample of the chosen item to listeners, after the label has shown its place in the
    // walk and its time.
    emit beatChosen(sample);
}
