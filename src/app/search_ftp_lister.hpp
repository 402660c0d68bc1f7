#pragma once
// The walk of an FTP search lists its folders through the FTP client; search/
// knows no FTP, so the lister is made here.
#include "ftp/ftp_pool.hpp"
#include "search/search_runner.hpp"

namespace velmar::app {

// LIST of one folder under the connection's control lock, held for that listing only. A refused listing skips
// the folder; a broken session ends the walk.
search::FolderLister ftp_folder_lister(std::shared_ptr<ftp::FtpConnection> connection);
// Looks the id up (its error is the command's) and answers the lister over that connection.
search::FtpListerOpener ftp_lister_opener(ftp::FtpPool& pool);

}  // namespace velmar::app
