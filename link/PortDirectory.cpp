/*
 * Builds the functions that turn a port number into a serial line for this run, and lists the
 * serial device files present. Port 1 resolves in a fixed order: an explicit device first, then
 * the emulated unit, then the settings' table. RunPortOf reports that same order as a port and a
 * readable description. WithPortDevice wraps any factory so that one port reaches another device.
 */
#include "PortDirectory.h"

#include "EmulatorBackend.h"
#include "ProfileSettings.h"

#include <QDir>

#include <algorithm>
#include <utility>

// The returned factory holds `settings` by reference, so the ProfileSettings must outlive it. The
// device text and the unit are held by value.
LineFactory MakeLineFactory(const ProfileSettings& settings, const PortChoice& choice) {
    // One emulated unit is made per factory and shared by every backend it makes for port 1, so
    // reopening port 1 at another speed reaches the same unit.
    auto unit = choice.bDemo ? std::make_shared<EmulatedUnit>(choice.demoOptions) : nullptr;
    const QString device = choice.serialDevice;
    return [&settings, unit, device](int port) -> std::unique_ptr<SerialBackend> {
        if (port == 1 && !device.isEmpty())
            return MakeDeviceLine(device);
        if (port == 1 && unit)
            return std::make_unique<EmulatorBackend>(unit);
        const int index = IndexOfPort(port);
        if (index < 0)
            return nullptr;
        return MakeDeviceLine(settings.PortDevice[std::size_t(index)]);
    };
}

RunPort RunPortOf(const PortChoice& choice) {
    if (!choice.serialDevice.isEmpty())
        return {1, QStringLiteral("%1 (--serial-device)").arg(choice.serialDevice)};
    if (choice.bDemo)
        return {1, QStringLiteral("the built-in emulated recorder (--demo)")};
    return {};
}

LineFactory WithPortDevice(LineFactory lines, int port, const QString& device) {
    // Only port `port` is redirected; every other number goes to `lines`, and an empty `lines`
    // gives no line. For example, WithPortDevice(f, 2, d) sends port 2 to d and port 1 to whatever
    // f gives.
    return [lines = std::move(lines), port, device](int n) -> std::unique_ptr<SerialBackend> {
        if (n == port)
            return MakeDeviceLine(device);
        return lines ? lines(n) : nullptr;
    };
}

namespace {

// ttyS2 before ttyS10: names compare by their text, then by the number they end with.
bool DeviceOrder(const QString& a, const QString& b) {
    const auto split = [](const QString& name) {
        // A name with no trailing digits splits as (name, 0), because toLongLong of empty text
        // fails and returns 0.
        qsizetype digits = name.size();
        while (digits > 0 && name[digits - 1].isDigit())
            --digits;
        return std::pair(name.left(digits), name.mid(digits).toLongLong());
    };
    return split(a) < split(b);
}

} // namespace

QStringList SerialDevicesPresent(const QString& devRoot) {
    QStringList devices;
    const auto add = [&](const QString& folder, const QStringList& patterns) {
        const QDir dir(devRoot + folder);
        QStringList names =
            dir.entryList(patterns, QDir::System | QDir::Files | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(), DeviceOrder);
        for (const QString& name : names)
            devices << dir.filePath(name);
    };
    // Each group is sorted on its own, so the three groups never interleave.
    add(QStringLiteral("/serial/by-id"), {QStringLiteral("*")});
    add(QString(), {QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")});
    add(QString(), {QStringLiteral("ttyS*")});
    return devices;
}
