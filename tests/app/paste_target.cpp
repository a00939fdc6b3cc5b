// The program the global keys paste into, in the end-to-end test: three
// text fields in a window titled "粘贴目标". Every change prints the field's
// number and its whole text as a line on stdout.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QWidget window;
  window.setWindowTitle(QStringLiteral("粘贴目标"));
  auto* column = new QVBoxLayout(&window);
  for (int i = 1; i <= 3; ++i) {
    auto* field = new QLineEdit(&window);
    field->setObjectName(QStringLiteral("field%1").arg(i));
    QObject::connect(field, &QLineEdit::textChanged, [i](const QString& text) {
      std::printf("%d\t%s\n", i, text.toUtf8().constData());
      std::fflush(stdout);
    });
    column->addWidget(field);
  }
  window.resize(300, 120);
  window.show();
  return app.exec();
}
