m~,m~,m~,m~,m~,m~,m~,m~,m~,m~,m~,m~,m~,m~,m~,MOXYLII
