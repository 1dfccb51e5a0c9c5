import { QuestionCircleOutlined } from '@ant-design/icons';
import { Flex, Switch, Tooltip, Typography } from 'antd';

export const STRONG_LABEL = '强加密';
export const STRONG_TOOLTIP =
  '文件能抵御密码猜测和篡改，解密后保留原来的文件名。这样加密的文件只能用 sealdrop 打开。';

interface StrongSwitchProps {
  strong: boolean;
  onChange: (strong: boolean) => void;
}

/** Chooses the strong container for the files about to be encrypted. */
export function StrongSwitch({ strong, onChange }: StrongSwitchProps) {
  return (
    <Flex align="center" gap="small" className="form-group strong-switch">
      <Switch id="strong-switch" size="small" checked={strong} onChange={onChange} />
      <Tooltip title={STRONG_TOOLTIP}>
        <Flex align="center" gap={4}>
          <Typography.Text>
            <label htmlFor="strong-switch">{STRONG_LABEL}</label>
          </Typography.Text>
          <Typography.Text type="secondary">
            <QuestionCircleOutlined aria-label="说明" />
          </Typography.Text>
        </Flex>
      </Tooltip>
    </Flex>
  );
}
