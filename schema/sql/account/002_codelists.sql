-- Code lists of the base data: the small lists of codes and names the windows offer as choices
-- (told apart by TypeID) and the political-status list as the student windows read it. A new
-- account database starts with the usual entries; the school edits them in the code-list window.

create table bs_OtherCode (
    TypeID {CODE(10)} not null,
    Code {CODE(2)} not null,
    Name {TEXT(20)},
    Remark {TEXT(50)},
    primary key (TypeID, Code)
);

create table bs_League (
    LeagueNO {CODE(2)} not null primary key,
    LeagueName {TEXT(30)}
);

insert into bs_OtherCode (TypeID, Code, Name) values ('BODY', '01', '健康');
insert into bs_OtherCode (TypeID, Code, Name) values ('BODY', '02', '良好');
insert into bs_OtherCode (TypeID, Code, Name) values ('BODY', '03', '一般');
insert into bs_OtherCode (TypeID, Code, Name) values ('BODY', '04', '较差');
insert into bs_OtherCode (TypeID, Code, Name) values ('BODY', '05', '残疾');

insert into bs_OtherCode (TypeID, Code, Name) values ('XUELI', '01', '初中');
insert into bs_OtherCode (TypeID, Code, Name) values ('XUELI', '02', '高中');
insert into bs_OtherCode (TypeID, Code, Name) values ('XUELI', '03', '中专');
insert into bs_OtherCode (TypeID, Code, Name) values ('XUELI', '04', '大专');
insert into bs_OtherCode (TypeID, Code, Name) values ('XUELI', '05', '本科');

insert into bs_OtherCode (TypeID, Code, Name) values ('OUTTYPE', '01', '毕业');
insert into bs_OtherCode (TypeID, Code, Name) values ('OUTTYPE', '02', '转学');
insert into bs_OtherCode (TypeID, Code, Name) values ('OUTTYPE', '03', '退学');
insert into bs_OtherCode (TypeID, Code, Name) values ('OUTTYPE', '04', '开除');
insert into bs_OtherCode (TypeID, Code, Name) values ('OUTTYPE', '05', '流失');

insert into bs_OtherCode (TypeID, Code, Name) values ('JIASHU', '01', '父亲');
insert into bs_OtherCode (TypeID, Code, Name) values ('JIASHU', '02', '母亲');
insert into bs_OtherCode (TypeID, Code, Name) values ('JIASHU', '03', '祖父');
insert into bs_OtherCode (TypeID, Code, Name) values ('JIASHU', '04', '祖母');
insert into bs_OtherCode (TypeID, Code, Name) values ('JIASHU', '05', '兄弟');
insert into bs_OtherCode (TypeID, Code, Name) values ('JIASHU', '06', '姐妹');
insert into bs_OtherCode (TypeID, Code, Name) values ('JIASHU', '07', '其他');

insert into bs_OtherCode (TypeID, Code, Name) values ('LEAGUE', '01', '中共党员');
insert into bs_OtherCode (TypeID, Code, Name) values ('LEAGUE', '02', '中共预备党员');
insert into bs_OtherCode (TypeID, Code, Name) values ('LEAGUE', '03', '共青团员');
insert into bs_OtherCode (TypeID, Code, Name) values ('LEAGUE', '04', '少先队员');
insert into bs_OtherCode (TypeID, Code, Name) values ('LEAGUE', '05', '群众');

insert into bs_League (LeagueNO, LeagueName) values ('01', '中共党员');
insert into bs_League (LeagueNO, LeagueName) values ('02', '中共预备党员');
insert into bs_League (LeagueNO, LeagueName) values ('03', '共青团员');
insert into bs_League (LeagueNO, LeagueName) values ('04', '少先队员');
insert into bs_League (LeagueNO, LeagueName) values ('05', '群众');

insert into bs_OtherCode (TypeID, Code, Name) values ('AWARD', '01', '国家级');
insert into bs_OtherCode (TypeID, Code, Name) values ('AWARD', '02', '省级');
insert into bs_OtherCode (TypeID, Code, Name) values ('AWARD', '03', '市级');
insert into bs_OtherCode (TypeID, Code, Name) values ('AWARD', '04', '校级');

insert into bs_OtherCode (TypeID, Code, Name) values ('PUNISH', '01', '警告');
insert into bs_OtherCode (TypeID, Code, Name) values ('PUNISH', '02', '严重警告');
insert into bs_OtherCode (TypeID, Code, Name) values ('PUNISH', '03', '记过');
insert into bs_OtherCode (TypeID, Code, Name) values ('PUNISH', '04', '留校察看');
insert into bs_OtherCode (TypeID, Code, Name) values ('PUNISH', '05', '开除学籍');

insert into bs_OtherCode (TypeID, Code, Name) values ('STUPOS', '01', '班长');
insert into bs_OtherCode (TypeID, Code, Name) values ('STUPOS', '02', '团支书');
insert into bs_OtherCode (TypeID, Code, Name) values ('STUPOS', '03', '学习委员');
insert into bs_OtherCode (TypeID, Code, Name) values ('STUPOS', '04', '文体委员');
insert into bs_OtherCode (TypeID, Code, Name) values ('STUPOS', '05', '生活委员');

insert into bs_OtherCode (TypeID, Code, Name) values ('PINKUN', '01', '特别困难');
insert into bs_OtherCode (TypeID, Code, Name) values ('PINKUN', '02', '困难');
insert into bs_OtherCode (TypeID, Code, Name) values ('PINKUN', '03', '一般困难');

insert into bs_OtherCode (TypeID, Code, Name) values ('JOBDIR', '01', '升学');
insert into bs_OtherCode (TypeID, Code, Name) values ('JOBDIR', '02', '就业');
insert into bs_OtherCode (TypeID, Code, Name) values ('JOBDIR', '03', '参军');
insert into bs_OtherCode (TypeID, Code, Name) values ('JOBDIR', '04', '自主创业');

insert into bs_OtherCode (TypeID, Code, Name) values ('COMPUTER', '01', '无');
insert into bs_OtherCode (TypeID, Code, Name) values ('COMPUTER', '02', '台式机');
insert into bs_OtherCode (TypeID, Code, Name) values ('COMPUTER', '03', '笔记本');
