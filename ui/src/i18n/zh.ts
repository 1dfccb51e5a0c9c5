// The page's texts in Chinese, the product's own language. Every other
// language is one more object with these same keys (`Texts`). A `{name}` in a
// text is a parameter that `t` fills in.

export const zh = {
  // The window's own frame.
  'titleBar.title': 'Norvane文件加密工具',
  'titleBar.group': '窗口',
  'titleBar.toLight': '切换到浅色主题',
  'titleBar.toDark': '切换到深色主题',
  'titleBar.minimize': '最小化',
  'titleBar.maximize': '最大化',
  'titleBar.restore': '还原',
  'titleBar.close': '关闭',
  // The language switch shows and names the language it switches to.
  'titleBar.languageMark': 'EN',
  'titleBar.language': '切换到 English',
  'quit.question': '正在处理文件，确定要退出吗？',
  'quit.quit': '退出',
  'quit.stay': '继续',

  // The header above the form.
  'header.website': 'Norvane',
  'header.banner1': 'image1',
  'header.banner2': 'image2',

  // The two modes, each with its own title, dialog and texts.
  'mode.encrypt.tab': ' 加密',
  'mode.encrypt.title': '文件数据加密',
  'mode.encrypt.dialogTitle': '选择要加密的文件',
  'mode.encrypt.passwordPlaceholder': '请设置密码',
  'mode.encrypt.passwordMissing': '请设置加密密码',
  'mode.encrypt.submit': '开始批量加密',
  'mode.decrypt.tab': ' 解密',
  'mode.decrypt.title': '文件数据解密',
  'mode.decrypt.dialogTitle': '选择要解密的文件',
  'mode.decrypt.passwordPlaceholder': '请输入解密密码',
  'mode.decrypt.passwordMissing': '请输入解密密码',
  'mode.decrypt.submit': '开始批量解密',
  'mode.decrypt.emptyDrop': '请拖入 .enc 文件',
  'filter.all': '所有文件',
  'filter.images': '图片',
  'filter.videos': '视频',
  'filter.audio': '音频',
  'filter.containers': '加密文件',

  // The form.
  'files.label': '选择文件',
  'files.pick': '点击选择文件',
  'files.count': '{count} 个文件',
  'files.remove': '移除 {name}',
  'folder.label': '输出文件夹',
  'folder.prompt': '请选择加密后存储文件夹',
  'folder.pick': '选择',
  'folder.dialogTitle': '选择输出目录',
  'password.label': '密码',
  'password.tooLong': '密码超过 {bytes} 字节，只有前 {bytes} 字节参与生成密钥',
  'confirmation.label': '确认密码',
  'confirmation.placeholder': '请再次输入密码',
  'confirmation.mismatch': '两次输入的密码不一致',
  'strength.0': '很弱',
  'strength.1': '弱',
  'strength.2': '一般',
  'strength.3': '强',
  'strength.4': '很强',
  'strong.label': '强加密',
  'strong.tooltip':
    '文件能抵御密码猜测和篡改，解密后保留原来的文件名。这样加密的文件只能用 sealdrop 打开。',
  'strong.help': '说明',

  // Files offered by a dialog, a drop or a launch.
  'offer.busy': '正在处理，请稍后再试',
  'offer.missing': '{count} 个文件不存在，已忽略',

  // A running batch.
  'submit.busy': '处理中...',
  'submit.cancel': '取消',
  'progress.preparing': '准备中...',
  'progress.complete': '完成',
  'progress.derivingKey': '正在生成密钥...',
  'timeLeft.hours': '剩余 {hours} 小时',
  'timeLeft.hoursMinutes': '剩余 {hours} 小时 {minutes} 分',
  'timeLeft.minutes': '剩余 {minutes} 分',
  'timeLeft.minutesSeconds': '剩余 {minutes} 分 {seconds} 秒',
  'timeLeft.seconds': '剩余 {seconds} 秒',

  // A file of the batch that already exists where it would be written.
  'conflict.title': '文件已存在',
  'conflict.folder': '位于 {folder}',
  'conflict.applyToRest': '对其余冲突执行相同操作',
  'conflict.replace': '替换',
  'conflict.keepBoth': '保留两者',
  'conflict.skip': '跳过',

  // A finished batch.
  'results.title': '处理结果',
  'results.succeeded': '成功 {count} 个',
  'results.failed': '失败 {count} 个',
  'results.skipped': '跳过 {count} 个',
  'results.rowSucceeded': '成功',
  'results.reveal': '打开所在文件夹',
  'outcome.allSucceeded': '全部成功: {count} 个文件',
  'outcome.done': '完成: {counts}',
  'outcome.cancelled': '已取消: {counts}',
  'toast.error': '错误: {reason}',
  'toast.revealFailed': '打开所在文件夹失败: {reason}',

  // The core's words for a file's outcome, by the code its row carries. A
  // failed row's text is its step's prefix and then its cause.
  'step.open': '打开文件失败: ',
  'step.read': '读取文件失败: ',
  'step.encrypt': '加密失败: ',
  'step.decrypt': '解密失败: ',
  'step.write': '写入文件失败: ',
  'core.os_error': '{os_text} (os error {errno})',
  'core.out_of_memory': 'out of memory',
  'core.invalid_path': 'Invalid path',
  'core.not_regular_file': 'Not a regular file',
  'core.same_as_input': '输出文件与输入文件相同',
  'core.changed_while_read': '文件在处理过程中被修改',
  'core.name_taken': '文件已存在',
  'core.data_too_short': 'Data too short',
  'core.invalid_length': 'Invalid ciphertext length',
  'core.empty_data': '解密失败: 数据为空',
  'core.wrong_key': '解密失败: 密钥错误或数据损坏',
  'core.random_unavailable': '无法获取系统随机数: {os_text} (os error {errno})',
  'core.header_rejected': '解密失败: 密码错误或文件头已损坏',
  'core.params_above_ceiling': '解密失败: 参数超出允许范围',
  'core.corrupt': '解密失败: 文件已损坏',
  'core.truncated': '解密失败: 文件不完整',
  'core.trailing_data': '解密失败: 文件末尾有多余数据',
  'core.unstorable_name': '原文件名无法保存 (为空、含路径分隔符或不是有效的 UTF-8)',
  'core.bad_kdf_params': '密钥派生参数无效',
  'core.too_large': '文件过大',
  'core.kdf_failed': '密钥派生失败: {detail}',
  'core.kdf_failed_reading': '解密失败: 密钥派生失败: {detail}',
  'core.strong_not_streamed': '强加密的文件只能解密到文件夹',
  'core.stopped': 'stopped',
  'core.internal': '{detail}',
  'core.encrypted': '加密成功',
  'core.decrypted': '解密成功 ({type} 文件)',
  'core.skipped_exists': '已跳过: 文件已存在',
  'core.cancelled': '已取消',
  'core.skipped_link': '已跳过: 符号链接',
  'core.skipped_not_regular': '已跳过: 不是普通文件',
  'core.name_not_utf8': '文件名不是有效的 UTF-8 编码',
  'core.output_inside_selection': '输出文件夹不能位于所选文件夹之内',

  // Whole folders: choosing them, their walk, and what a batch over them answers.
  'folders.pick': '选择文件夹',
  'folders.dialogTitle': '选择文件夹',
  'folders.summary': '{name} · {files} 个文件 · {size}',
  'folders.remove': '移除文件夹 {name}',
  'selection.folders': '{count} 个文件夹',
  'scan.progress': '正在扫描… {files} 个文件',
  'progress.fileOf': '第 {current} / {total} 个',
  'results.leftAlone': '跳过 {count} 个非 .enc 文件',
} as const;

export type TextKey = keyof typeof zh;

/** One language's texts: every key, each with its own words. */
export type Texts = Record<TextKey, string>;
