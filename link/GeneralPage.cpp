/*
 * Builds the General options page, with a port radio group and an editable device box, a
 * link-check button, and a radio group plus folder field for the ECG directory rule. The page
 * keeps its own fields (directory, port index, directory rule, per-port devices). OnSetActive
 * loads them from the starting settings, and StoreInto copies them out. UpdateData moves values
 * between controls and fields in either direction and then sets which directory controls are
 * enabled. Device text typed into the box goes straight into the chosen port's slot of m_devices,
 * but only while the box is enabled. Link check tests the run's port when one is given, and
 * otherwise tests the chosen port with the device shown.
 */
#include "GeneralPage.h"

#include "LinkCheckDlg.h"
#include "PortDirectory.h"
#include "ProfileSettings.h"
#include "Prompter.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// A radio group whose buttons have the ids 0, 1, ...; no button checked stands for -1.
QButtonGroup* RadioGroup(QWidget* parent, QBoxLayout* layout, const QStringList& texts) {
    auto* group = new QButtonGroup(parent);
    for (int i = 0; i < texts.size(); ++i) {
        auto* button = new QRadioButton(texts[i], parent);
        group->addButton(button, i);
        layout->addWidget(button);
    }
    // The stretch keeps the buttons packed together at the start of the row.
    layout->addStretch();
    return group;
}

// Checks the button with `id`, or leaves no button checked when no button has that id. For
// example, Check(m_pPorts, -1) clears the port choice.
void Check(QButtonGroup* group, int id) {
    if (QAbstractButton* button = group->button(id)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is turned
    // off while every button is cleared.
    group->setExclusive(false);
    for (QAbstractButton* button : group->buttons())
        button->setChecked(false);
    group->setExclusive(true);
}

} // namespace

CGeneralPage::CGeneralPage(const ProfileSettings& start, Prompter& prompter, LineFactory lines,
                           const RunPort& run, QWidget* parent)
    : QWidget(parent), m_start(start), m_prompter(prompter), m_lines(std::move(lines)),
      m_runPort(run) {
    auto* comms = new QGroupBox(QStringLiteral("Communication"), this);
    auto* portRow = new QHBoxLayout;
    QStringList portNames;
    // Each button's id stays the index i, while its label shows the port number PortOfIndex(i).
    for (int i = 0; i < kPortCount; ++i)
        portNames << QStringLiteral("Com%1").arg(PortOfIndex(i));
    m_pPorts = RadioGroup(comms, portRow, portNames);
    m_pDevice = new QComboBox(comms);
    m_pDevice->setEditable(true);
    m_pDevice->addItems(SerialDevicesPresent());
    m_pDevice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_pDevice->setMinimumContentsLength(24);
    m_pDevice->setToolTip(QStringLiteral("The serial device of the chosen port"));
    auto* deviceLabel = new QLabel(QStringLiteral("Device:"), comms);
    deviceLabel->setBuddy(m_pDevice);
    auto* hint = new QLabel(QStringLiteral("Make sure that the selected RS-232c port is shown "
                                           "working as indicated by the Device Manager."),
                            comms);
    hint->setWordWrap(true);
    m_pLinkCheck = new QPushButton(QStringLiteral("Link check"), comms);
    m_pRunNote = new QLabel(comms);
    m_pRunNote->setWordWrap(true);
    // The note is only shown when the run has its own port. It names strWhat when that is set, and
    // otherwise "port N".
    m_pRunNote->setVisible(run.nPort > 0);
    m_pRunNote->setText(
        QStringLiteral("This run records from %1, whatever port is chosen here; Link check "
                       "tests it.")
            .arg(run.strWhat.isEmpty() ? QStringLiteral("port %1").arg(run.nPort) : run.strWhat));

    auto* commsLayout = new QGridLayout(comms);
    commsLayout->addLayout(portRow, 0, 0, 1, 3);
    commsLayout->addWidget(deviceLabel, 1, 0);
    commsLayout->addWidget(m_pDevice, 1, 1, 1, 2);
    commsLayout->addWidget(hint, 2, 0, 1, 2);
    commsLayout->addWidget(m_pLinkCheck, 2, 2, Qt::AlignTop);
    commsLayout->addWidget(m_pRunNote, 3, 0, 1, 3);
    commsLayout->setColumnStretch(1, 1);

    auto* dirs = new QGroupBox(QStringLiteral("ECG Directory"), this);
    auto* dirsLayout = new QVBoxLayout(dirs);
    dirsLayout->addWidget(
        new QLabel(QStringLiteral("When opening or importing files, use the directory"), dirs));
    auto* ruleRow = new QHBoxLayout;
    m_pDirRules = RadioGroup(dirs, ruleRow,
                             {QStringLiteral("System default"), QStringLiteral("Last accessed"),
                              QStringLiteral("Set as below")});
    dirsLayout->addLayout(ruleRow);
    auto* dirRow = new QHBoxLayout;
    m_editDir = new QLineEdit(dirs);
    m_btnBrowse = new QPushButton(QStringLiteral("Browse"), dirs);
    dirRow->addWidget(m_editDir, 1);
    dirRow->addWidget(m_btnBrowse);
    dirsLayout->addLayout(dirRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(comms);
    layout->addWidget(dirs);
    layout->addStretch();

    m_devices = start.PortDevice;
    // Saving the controls first makes m_nPort the clicked id, so ShowPortDevice fills the box with
    // that port's device.
    connect(m_pPorts, &QButtonGroup::idClicked, this, [this] {
        UpdateData();
        ShowPortDevice();
    });
    // Text set by ShowPortDevice arrives while the box is disabled, so loading a port's device
    // never counts as an edit of it.
    connect(m_pDevice, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (PortChosen() && m_pDevice->isEnabled())
            m_devices[std::size_t(m_nPort)] = text;
    });
    connect(m_pLinkCheck, &QPushButton::clicked, this, &CGeneralPage::OnLinkCheck);
    connect(m_pDirRules, &QButtonGroup::idClicked, this, [this] { UpdateData(); });
    connect(m_btnBrowse, &QPushButton::clicked, this, &CGeneralPage::OnBrowse);
}

void CGeneralPage::OnSetActive() {
    m_strDir = m_start.InitDir;
    m_nPort = m_start.COMS;
    m_nDirSel = m_start.InitDirSel;
    m_devices = m_start.PortDevice;
    // This fills the controls from the fields just reset, including the device box and the
    // enabling of the directory controls.
    UpdateData(false);
}

void CGeneralPage::UpdateData(bool bSave) {
    if (bSave) {
        m_strDir = m_editDir->text();
        // checkedId gives -1 when no button is checked, which matches the fields' meaning of -1 as
        // none.
        m_nPort = m_pPorts->checkedId();
        m_nDirSel = m_pDirRules->checkedId();
    } else {
        m_editDir->setText(m_strDir);
        Check(m_pPorts, m_nPort);
        Check(m_pDirRules, m_nDirSel);
        ShowPortDevice();
    }
    // The enabling follows the field, not the control, so it reflects whichever direction was just
    // applied.
    const bool bSetBelow = m_nDirSel == kDirSetBelow;
    m_editDir->setEnabled(bSetBelow);
    m_btnBrowse->setEnabled(bSetBelow);
}

void CGeneralPage::ShowPortDevice() {
    const bool bPort = PortChosen();
    m_pDevice->setEnabled(false); // showing a port's device is not an edit of it
    // With no port chosen, the box is emptied and left disabled.
    m_pDevice->setEditText(bPort ? m_devices[std::size_t(m_nPort)] : QString());
    m_pDevice->setEnabled(bPort);
}

// This copies the fields, not the controls. Text typed in the directory edit reaches m_strDir only
// through UpdateData (for example from OnKillActive), while device edits are already in m_devices.
void CGeneralPage::StoreInto(ProfileSettings& out) const {
    out.InitDir = m_strDir;
    out.InitDirSel = m_nDirSel;
    out.COMS = m_nPort;
    out.PortDevice = m_devices;
}

void CGeneralPage::OnLinkCheck() {
    // Saving first makes m_nPort match the radio button the user has checked.
    UpdateData();
    bool bFound = false;
    // A run port replaces whatever port is chosen on the page. CheckPort takes a port number, not
    // an index.
    if (m_runPort.nPort > 0) {
        // What a session of this run would reach.
        bFound = CheckPort(m_runPort.nPort, m_lines, this);
    } else {
        if (!PortChosen()) {
            m_prompter.Ask(QStringLiteral("Please select a port first."), Prompter::Buttons::Ok,
                           Prompter::Icon::Error, QStringLiteral("Comms unselected"));
            return;
        }
        // The device shown, before it is saved.
        const QString& shown = m_devices[std::size_t(m_nPort)];
        // The shown device is compared with the one the sheet started with. Only when it differs
        // is a line factory built with the shown device for that port, so an unsaved edit is what
        // gets tested.
        const bool bEdited = shown != m_start.PortDevice[std::size_t(m_nPort)];
        bFound = LinkTest(m_nPort,
                          bEdited ? WithPortDevice(m_lines, PortOfIndex(m_nPort), shown) : m_lines,
                          this);
    }
    // Both outcomes are reported through the prompter. A port that could not be opened is reported
    // the same way as a unit that did not answer.
    if (bFound)
        m_prompter.Ask(QStringLiteral("A KS770Vet is found on this port."), Prompter::Buttons::Ok,
                       Prompter::Icon::Information, QStringLiteral("Links check OK"));
    else
        m_prompter.Ask(QStringLiteral("A KS770Vet is NOT found on this port."),
                       Prompter::Buttons::Ok, Prompter::Icon::Error,
                       QStringLiteral("Links check failed"));
}

void CGeneralPage::OnBrowse() {
    const QString chosen = m_prompter.AskDirectory(QStringLiteral("Select the initial directory"),
                                                   QDir::currentPath());
    // An empty result means the user cancelled, and the page is left untouched.
    if (chosen.isEmpty())
        return;
    // The other controls are saved before the fields are written back. Otherwise a port or rule
    // clicked but not yet saved would be overwritten by UpdateData(false).
    UpdateData();
    m_strDir = QDir::toNativeSeparators(chosen);
    UpdateData(false);
}
