import { QuestionCircleOutlined } from '@ant-design/icons';
import { Flex, Switch, Tooltip, Typography } from 'antd';
import { t } from '../i18n';

/** The switch's explanation, as its tooltip shows it. */
export const STRONG_TOOLTIP = t('strong.tooltip');

interface StrongSwitchProps {
  strong: boolean;
  onChange: (strong: boolean) => void;
}

/** Chooses the strong container for the files about to be encrypted. */
export function StrongSwitch({ strong, onChange }: StrongSwitchProps) {
  return (
    <Flex align="center" gap="small" className="form-group strong-switch">
      <Switch id="strong-switch" size="small" checked={strong} onChange={onChange} />
      <Tooltip title={t('strong.tooltip')}>
        <Flex align="center" gap={4}>
          <Typography.Text>
            <label htmlFor="strong-switch">{t('strong.label')}</label>
          </Typography.Text>
          <Typography.Text type="secondary">
            <QuestionCircleOutlined aria-label={t('strong.help')} />
          </Typography.Text>
        </Flex>
      </Tooltip>
    </Flex>
  );
}
