// The employees of payroll: persons that carry a payroll profile, counted,
// listed as tiles, added from the persons and opened in the employee dialog.
// The page stores nothing itself.
#pragma once

#include "container/Json.h"
#include "payroll/EmployeeProfile.h"

#include <QList>
#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

class QScrollArea;
class QVBoxLayout;

class PayrollEmployeesPage final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kMaxWidth = 1200;
    static constexpr int kTileStep = 352;
    static constexpr int kGap = 12;

    explicit PayrollEmployeesPage(QWidget* parent = nullptr);
    ~PayrollEmployeesPage() override;

    bool showInactive() const { return m_showInactive; }
    void setShowInactive(bool on);
    // Columns of the tile grid at an available width (1 to 4).
    static int tileColumns(int width);
    // The colour that tells a person by name (the persons list's rule).
    static QColor personColour(const QString& name);
    // The monthly base the tile shows and the figures sum.
    static double monthlyBase(const EmployeeProfile& profile, double minimumWage);

    QCoro::Task<void> _addEmployee();
    QCoro::Task<void> _editEmployee(EmployeeProfile profile, bool isNew = false);
    // The person chosen among the candidates, or nothing.
    QCoro::Task<std::optional<Json>> _pickPerson(Json candidates);
    // Candidates whose "Name Family" holds the trimmed query (the search rule of the lists).
    static Json matchingPersons(const Json& candidates, const QString& query);

    void redraw();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void buildFrame();
    QWidget* _stats(const std::vector<EmployeeProfile>& all, double minimumWage);
    QWidget* _employeeTile(const EmployeeProfile& profile, double minimumWage);
    void placeTiles();

    bool m_showInactive = false;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_column = nullptr;
    QVBoxLayout* m_columnLayout = nullptr;
    QWidget* m_tilesHost = nullptr;
    QList<QWidget*> m_tiles;
    QMetaObject::Connection m_personsWatch;
};
