// The home strip's figures from the areas that compute them: account
// balances and the persons' balance index. The month's result waits for the
// profit and loss report and stays "---".
#pragma once

#include "home/HomePage.h"

HomeServices standardHomeServices();
// Installs the backups the account part and the storage switch ask for;
// once is enough, later calls change nothing.
void installBackupServices();
