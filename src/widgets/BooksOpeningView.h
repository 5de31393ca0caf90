// What shows while a phone's books open: that they are opening, the section
// that opened last by its Persian name, and a bar of the sections open out of
// all. Sections may open in any order; the view only follows the books' own
// reports (Database::hooks().openingProgress), which it receives while it
// follows them.
#pragma once

#include <QString>
#include <QWidget>

class TextBlock;

class BooksOpeningView final : public QWidget {
    Q_OBJECT
  public:
    explicit BooksOpeningView(QWidget* parent = nullptr);
    ~BooksOpeningView() override;

    // Receives the opening reports from now on, starting from none open; of
    // several views, the last to follow receives them.
    void follow();
    // Stops receiving them; a view that goes stops too.
    void stopFollowing();
    bool following() const;

    void showProgress(const QString& section, int opened, int total);
    // Back to none open, reporting nothing.
    void reset();

    int opened() const { return m_opened; }
    int total() const { return m_total; }
    const QString& lastSection() const { return m_section; }
    // The line under the title: the section that opened last.
    QString statusText() const;

    // The Persian name of a section of the books; an unknown one as it is.
    static QString sectionTitle(const QString& section);

  Q_SIGNALS:
    // A report arrived (not a reset).
    void progressed();

  private:
    class Bar;
    void set(const QString& section, int opened, int total);

    TextBlock* m_title;
    TextBlock* m_status;
    Bar* m_bar;
    TextBlock* m_count;
    QString m_section;
    int m_opened = 0;
    int m_total = 0;
};
