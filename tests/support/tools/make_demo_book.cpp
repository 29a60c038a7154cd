// Fills the book of the data folder named by CORVELLO_DATA_DIR with the demo archive.
// A developer tool (scripts/screenshots uses it): it refuses to run without that variable
// or on a book that already holds customers, so a real archive is never touched.

#include "app/AppContext.h"
#include "support/DemoBook.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    if (qEnvironmentVariableIsEmpty("CORVELLO_DATA_DIR")) {
        err << "set CORVELLO_DATA_DIR to an empty folder for the demo book" << Qt::endl;
        return 2;
    }
    tavrin::AppContext context;
    QString error;
    if (!context.open(&error)) {
        err << "cannot open the book: " << error << Qt::endl;
        return 1;
    }
    tavrin::CustomerQuery query;
    query.limit = 1;
    if (context.customers->list(query).total > 0) {
        err << "the book already holds customers: " << context.paths.databasePath << Qt::endl;
        return 2;
    }
    if (!tavrin::test::fillDemoBook(context, &error)) {
        err << "cannot fill the demo book: " << error << Qt::endl;
        return 1;
    }
    QTextStream(stdout) << context.paths.databasePath << Qt::endl;
    return 0;
}
